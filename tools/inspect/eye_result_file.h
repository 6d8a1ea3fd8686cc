#pragma once

#include "engine/eye_analysis_result.h"

#include <string>

namespace oravel::inspect {

// Thrown for an input file that cannot be read or is not a per-eye result; the subcommand prints the
// message and exits with 1.
struct InputError {
    std::string message;
};

// Reads one EyeAnalysisResult JSON file with the record's reader.
EyeAnalysisResult readEyeResultFile(const std::string& path);

} // namespace oravel::inspect
