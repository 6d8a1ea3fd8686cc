#include "engine/age_norm.h"
#include "engine/anisocoria.h"
#include "engine/eye_analysis_result.h"
#include "tools/inspect/command.h"
#include "tools/inspect/eye_result_file.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace oravel::inspect {
namespace {

int compare(const std::vector<std::string>& raw) {
    Arguments arguments(raw);
    const std::string ageText = arguments.option("--age");
    const std::vector<std::string> files = arguments.positional();
    if (ageText.empty())
        throw UsageError{"--age is required"};
    const std::int64_t age = parseAge(ageText);
    if (files.size() != 2)
        throw UsageError{"expects two result files, left eye first"};
    try {
        const EyeAnalysisResult left = readEyeResultFile(files[0]);
        const EyeAnalysisResult right = readEyeResultFile(files[1]);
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
