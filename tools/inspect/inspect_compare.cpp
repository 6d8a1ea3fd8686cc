/*
 * Registers the compare subcommand. It reads the left and right per-eye result files and refuses
 * pupil sizes out of range. It then prints the anisocoria and the age-norm rating together as one
 * JSON object.
 */
#include "engine/age_norm.h"
#include "engine/anisocoria.h"
#include "engine/eye_analysis_result.h"
#include "tools/inspect/command.h"
#include "tools/inspect/eye_result_file.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace oravel::inspect {
namespace {

// The two sizes the comparison works with. A pupil cannot be larger than its iris nor have a
// negative size, and past those bounds the differences overflow or mean nothing.
void checkPupilSizes(const std::string& path, const EyeAnalysisResult& result) {
    // This throws, so the first bad field stops the comparison; the value found is shown in its
    // JSON form.
    const auto refuse = [&path](const char* field, const char* range, double value) {
        throw InputError{path + ": " + field + " must be " + range + ", found " + encodeJson(Json(value))};
    };
    // NaN and infinities fail isfinite, so a ratio of NaN, -1 or 100.5 is refused, while 0 and 100
    // pass.
    if (!std::isfinite(result.pupilIrisRatio) || result.pupilIrisRatio < 0 || result.pupilIrisRatio > 100)
        refuse("pupilIrisRatio", "a percentage from 0 to 100", result.pupilIrisRatio);
    if (!std::isfinite(result.pupilDiameterPx) || result.pupilDiameterPx < 0)
        refuse("pupilDiameterPx", "a finite number of pixels of at least 0", result.pupilDiameterPx);
}

int compare(const std::vector<std::string>& raw) {
    Arguments arguments(raw);
    const std::string ageText = arguments.option("--age");
    const std::vector<std::string> files = arguments.positional();
    if (ageText.empty())
        throw UsageError{"--age is required"};
    // The age is checked before the file count, so a bad age is reported even when the files are
    // wrong too.
    const std::int64_t age = parseAge(ageText);
    if (files.size() != 2)
        throw UsageError{"expects two result files, left eye first"};
    try {
        // Both files are read before either is checked, so a read failure in the right file comes
        // before a size error in the left.
        const EyeAnalysisResult left = readEyeResultFile(files[0]);
        const EyeAnalysisResult right = readEyeResultFile(files[1]);
        checkPupilSizes(files[0], left);
        checkPupilSizes(files[1], right);
        Json out = Json::object();
        out["anisocoria"] = computeAnisocoria(left, right).toJson();
        out["ageNorm"] = ageNormJson(evaluateAgeNorm(left, right, age));
        std::cout << encodeJson(out) << '\n';
        return 0;
    } catch (const InputError& e) {
        std::cerr << "oravel-inspect compare: " << e.message << '\n';
        return 1;
    }
}

const Registration reg{
    {"compare", "--age N LEFT_RESULT.json RIGHT_RESULT.json",
     "compares two per-eye results (left eye, then right) and rates the pupil size for the age", compare}};

} // namespace
} // namespace oravel::inspect
