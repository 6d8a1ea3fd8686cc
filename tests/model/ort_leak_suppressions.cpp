// ONNX Runtime keeps a few bytes of its own for the life of the process (allocated inside the
// library, never handed to us); LeakSanitizer is told to look past them and nothing else.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libonnxruntime.so\n";
}
