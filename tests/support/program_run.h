#pragma once

// Runs one of the project's own command-line programs (build/bin) from a test and keeps what it
// printed. Arguments go to the shell as they are: quote paths, which never hold quotes in the tests.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace oravel::testing {

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

struct ProgramRun {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string output; // standard output
    std::string errors; // standard error, without Qt's own QStandardPaths notes
};

// program is a file name in build/bin, e.g. "oravel-inspect"; arguments the rest of the command line.
inline ProgramRun runProgram(const std::string& program, const std::string& arguments) {
    std::string errorFile = (std::filesystem::temp_directory_path() / "program-stderr-XXXXXX").string();
    const int fd = ::mkstemp(errorFile.data());
    if (fd >= 0)
        ::close(fd);
    const std::string command =
        "'" ORAVEL_BINARY_DIR "/bin/" + program + "' " + arguments + " 2>'" + errorFile + "'";
    ProgramRun run;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            run.output.append(buffer, n);
        const int status = ::pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::istringstream lines(readText(errorFile));
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("QStandardPaths:"))
            run.errors += line + '\n';
    std::filesystem::remove(errorFile);
    return run;
}

} // namespace oravel::testing
