#pragma once

#include <string_view>

namespace oravel {

// Writes one console line (UTF-8, unchanged) and a line break to standard error. The whole line goes
// out in one write, so lines from different threads do not interleave.
void consoleLog(std::string_view line);

} // namespace oravel
