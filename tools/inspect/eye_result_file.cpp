#include "tools/inspect/eye_result_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace oravel::inspect {

EyeAnalysisResult readEyeResultFile(const std::string& path) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        throw InputError{"cannot read " + path + ": it is a folder"};
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw InputError{"cannot read " + path};
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad())
        throw InputError{"cannot read " + path};
    try {
        return EyeAnalysisResult::fromJson(Json::parse(text.str()));
    } catch (const Json::parse_error& e) {
        throw InputError{path + ": invalid JSON: " + e.what()};
    } catch (const RecordReadError& e) {
        throw InputError{path + ": not an eye analysis result: " + e.what()};
    }
}

} // namespace oravel::inspect
