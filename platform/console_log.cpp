/*
 * Joins the line and its break in one buffer, writes it with a single fwrite, then flushes.
 */
#include "platform/console_log.h"

#include <cstdio>
#include <string>

namespace oravel {

void consoleLog(std::string_view line) {
    std::string out;
    out.reserve(line.size() + 1);
    out.append(line);
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

} // namespace oravel
