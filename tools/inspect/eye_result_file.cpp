/*
 * Reads a per-eye result file and turns every failure, whether of reading or of parsing, into an
 * InputError whose message names the file.
 */
#include "tools/inspect/eye_result_file.h"

#include "engine/file_reading.h"

#include <system_error>

namespace oravel::inspect {

EyeAnalysisResult readEyeResultFile(const std::string& path) {
    std::string text;
    try {
        text = readFileText(path, kMaxTextFileBytes);
    } catch (const std::system_error& e) {
        throw InputError{e.what()};
    }
    try {
        return readRecordJson<EyeAnalysisResult>(text);
    } catch (const RecordReadError& e) {
        const std::string message = e.what();
        // A syntax error keeps its own wording; any other reader error means the text is valid
        // JSON of the wrong shape.
        if (message.starts_with("invalid JSON: "))
            throw InputError{path + ": " + message};
        throw InputError{path + ": not an eye analysis result: " + message};
    }
}

} // namespace oravel::inspect
