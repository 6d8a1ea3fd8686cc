// Fontconfig keeps its caches for the life of the process, allocated inside the library; LeakSanitizer
// is told to look past them and nothing else.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
