#pragma once

namespace oravel {

// Keeps freed heap memory in the process instead of handing it back to the system at once, and has
// every thread allocate from the one heap. Loading the model allocates and frees its weights several
// times over, on a worker in the application; memory given back was faulted in afresh by the next
// allocation, and that made a good part of the load (bench/figures.md). Call once at start-up, on the
// main thread, before any other thread starts; does nothing where the C library offers no such
// setting.
void keepFreedHeapMemory();

} // namespace oravel
