// Linked into every test program: before anything asks Qt for a folder, the process gets a home of its
// own, so tests never read or write the developer's Documents, settings or temporary files, and test
// programs running in parallel never see each other's files. The folder is removed at exit.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

struct IsolatedHome {
    std::string root;

    IsolatedHome() {
        // What the programs' main() does first: the model runtime's telemetry stays off (set here,
        // before any thread, for the programs whose main is gtest's).
        setenv("ORT_DISABLE_TELEMETRY", "1", 1);
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/oravel-test-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        root = pattern;
        const std::string home = root + "/home";
        for (const char* sub :
             {"/home/Documents", "/home/.config", "/home/.local/share", "/home/.cache", "/tmp", "/runtime"})
            std::filesystem::create_directories(root + sub);
        std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    }

    ~IsolatedHome() {
        if (!root.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    }
};

// Constructed before main (and before gtest's main); destroyed after it.
const IsolatedHome isolatedHome;

} // namespace
