#pragma once

// Defined where AddressSanitizer or ThreadSanitizer serves malloc and operator new with allocation
// functions of its own. GCC says so with __SANITIZE_ADDRESS__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORAVEL_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORAVEL_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace oravel {

// Keeps freed heap memory in the process instead of handing it back to the system at once. Listing a
// large history allocates tens of megabytes of result texts and frees them when the list is replaced;
// giving that memory back and faulting it in again on the next listing cost several times the listing
// itself; loading the model frees and allocates its weights several times over. Where the system
// offers huge pages, a stretch of the heap large enough for loading the model is backed by them, so
// that first touching it costs a fault every 2 MB instead of every 4 KB; all threads allocate from
// that one heap; and from then on aligned blocks of 1 MB or more (the weights the model's runtime
// keeps) each get a mapping of their own, given back when freed. Call once at start-up, on the main
// thread, before any other thread starts; does nothing where the C library offers no such setting.
void keepFreedHeapMemory();

} // namespace oravel
