/*
 * Implements the "report" subcommand: it checks the options, takes each eye's classical result
 * either by analysing its photo or by reading a result file, adds the model's estimate for each
 * eye whose photo is given, and derives anisocoria and the age rating from the two results before
 * writing one PDF, text or JSON file. Option problems are thrown as UsageError for the caller.
 * Failures while reading or analysing inputs become InputError; report catches these and other
 * exceptions itself, prints them and returns 1. A static Registration object at namespace scope
 * adds the command.
 */
#include "engine/age_norm.h"
#include "engine/anisocoria.h"
#include "engine/capture_distance.h"
#include "engine/engine_error.h"
#include "engine/eye_analysis.h"
#include "engine/eye_analysis_result.h"
#include "engine/file_reading.h"
#include "l10n/app_localizations.h"
#include "model/ml_model_service.h"
#include "model/model_platform.h"
#include "platform/image_codec.h"
#include "reports/interpretation_texts.h"
#include "reports/json_report.h"
#include "reports/pdf_report.h"
#include "reports/report_files.h"
#include "reports/report_image.h"
#include "reports/txt_report.h"
#include "tools/inspect/command.h"
#include "tools/inspect/eye_result_file.h"

#include <QFile>

#include <filesystem>
#include <iostream>
#include <system_error>

namespace oravel::inspect {
namespace {

// Whether the report would land on one of its own input files (the same file under another name
// included): writing it would destroy the photo or result it was made from.
bool sameFile(const std::string& a, const std::string& b) {
    // The output file usually does not exist yet, so equivalent fails with an error; the
    // weakly_canonical comparison then still matches two spellings of one path, e.g. "./r.jpg" and
    // "r.jpg".
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error))
        return true;
    const std::filesystem::path left = std::filesystem::weakly_canonical(a, error);
    // A path that cannot be resolved is treated as a different file.
    if (error)
        return false;
    // The error code is reused: equal paths count only when the second one also resolved.
    return left == std::filesystem::weakly_canonical(b, error) && !error;
}

// The model's estimate when the model file is there; the report then shows it beside the ratio.
std::optional<MLAnalysisResult> modelEstimate(const std::string& modelPath, const std::string& image,
                                              const std::string& eyeCode) {
    // An empty --model falls back to the default path; without a regular file there, the report
    // simply has no estimate instead of failing.
    const std::filesystem::path path =
        modelPath.empty() ? MLModelService::defaultModelPath() : std::filesystem::path(modelPath);
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored))
        return std::nullopt;
    // Built once on the first call that finds a model file, with that call's path, and reused
    // afterwards, so both eyes share one loaded model.
    static MLModelService service(
        MLModelService::Options{path, {}, {}, {}, MLModelService::defaultIntraOpThreads()});
    usePlatform(service);
    // A model that cannot be initialised is treated like a missing one.
    if (!service.initialize())
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    try {
        // The size limit bounds the read; file errors become input errors printed by report.
        bytes = readFileBytes(image, kMaxImageFileBytes);
    } catch (const std::system_error& e) {
        throw InputError{e.what()};
    }
    try {
        // The eye code is "OD" for the right eye and "OS" for the left.
        return service.analyzeImage(bytes, eyeCode);
    } catch (const std::exception& e) {
        throw InputError{image + ": " + e.what()};
    }
}

EyeAnalysisResult analyze(const std::string& image, bool isRightEye) {
    try {
        // Classical analysis of the photo; engine and file errors are turned into input errors
        // prefixed with the image path.
        return EyeImageAnalyzer().analyzeEyeFile(image, isRightEye, imageDecoder());
    } catch (const EngineError& e) {
        throw InputError{image + ": " + e.text()};
    } catch (const std::system_error& e) {
        throw InputError{e.what()};
    }
}

int report(const std::vector<std::string>& raw) {
    // option() removes each option and its value from the list as it is read, so every known
    // option must be read before positional() is called.
    Arguments args(raw);
    const std::string format = args.option("--format");
    const std::string rightImage = args.option("--right");
    const std::string leftImage = args.option("--left");
    const std::string rightJson = args.option("--right-json");
    const std::string leftJson = args.option("--left-json");
    const std::string name = args.option("--name");
    const std::string sex = args.option("--sex");
    const std::string ageText = args.option("--age");
    const std::string complaints = args.option("--complaints");
    const std::string localeCode = args.option("--locale");
    const std::string modelPath = args.option("--model");
    const std::string out = args.option("--out");
    // positional() throws for any leftover argument starting with "--", so misspelt options are
    // reported as unknown.
    if (!args.positional().empty())
        throw UsageError{"unexpected argument " + args.positional().front()};
    if (format != "pdf" && format != "txt" && format != "json")
        throw UsageError{"--format must be pdf, txt or json"};
    if (name.empty())
        throw UsageError{"--name is required"};
    if (sex != "male" && sex != "female")
        throw UsageError{"--sex must be male or female"};
    if (ageText.empty())
        throw UsageError{"--age is required"};
    if (out.empty())
        throw UsageError{"--out is required"};
    // When an eye has both sources, its classical result comes from the JSON file, while its image
    // still feeds the model and the PDF.
    if ((rightImage.empty() && rightJson.empty()) || (leftImage.empty() && leftJson.empty()))
        throw UsageError{
            "each eye needs its image (--right, --left) or its result file (--right-json, --left-json)"};
    if (format == "pdf" && (rightImage.empty() || leftImage.empty()))
        throw UsageError{"a PDF report embeds both eye images: --right and --left are required"};
    // The model file counts too, so the report cannot overwrite it.
    for (const std::string& input : {rightImage, leftImage, rightJson, leftJson, modelPath})
        if (!input.empty() && sameFile(out, input))
            throw UsageError{"--out " + out +
                             " is one of the input files; choose another file for the report"};

    std::unique_ptr<l10n::AppLocalizations> localizations;
    try {
        // No --locale gives English; an unsupported one becomes a usage error.
        localizations =
            l10n::lookupAppLocalizations(l10n::Locale::parse(localeCode.empty() ? "en" : localeCode));
    } catch (const l10n::UnsupportedLocaleError& e) {
        throw UsageError{e.what()};
    }

    try {
        ReportData data;
        data.person.name = name;
        data.person.sex = sex == "male" ? Sex::male : Sex::female;
        data.person.age = parseAge(ageText);
        if (!complaints.empty())
            data.person.mainComplaints = complaints;
        // As the analysis run does it: the right eye, then the left, each classical then by the model.
        data.rightResult = rightJson.empty() ? analyze(rightImage, true) : readEyeResultFile(rightJson);
        // An eye given only as a result file gets no model estimate.
        if (!rightImage.empty())
            data.rightMlResult = modelEstimate(modelPath, rightImage, "OD");
        data.leftResult = leftJson.empty() ? analyze(leftImage, false) : readEyeResultFile(leftJson);
        if (!leftImage.empty())
            data.leftMlResult = modelEstimate(modelPath, leftImage, "OS");
        // Both results are set by now, since each came from either analyze or the file reader.
        data.anisocoria = computeAnisocoria(*data.leftResult, *data.rightResult);
        data.ageNorm = evaluateAgeNorm(data.leftResult, data.rightResult, data.person.age);
        // No capture distance is known to this tool.
        data.captureMetrics = CaptureDistanceMetrics(std::nullopt);
        data.time = localNow();

        QByteArray content;
        if (format == "json") {
            content = QByteArray::fromStdString(buildJsonReport(data));
        } else if (format == "txt") {
            content = buildTxtReport(data, InterpretationTexts(*localizations)).toUtf8();
        } else {
            // Only the PDF needs the images, and the checks above guarantee both paths are given.
            const ReportImages images =
                loadReportImages(QString::fromStdString(rightImage), QString::fromStdString(leftImage));
            content = buildPdfReport(data, *localizations, images.right, images.left);
        }
        writeReportFile(QString::fromStdString(out), content);
        return 0;
    } catch (const InputError& e) {
        // Input errors carry their own message; the exit status is 1 for these and for any other
        // exception.
        std::cerr << "oravel-inspect report: " << e.message << '\n';
    } catch (const std::exception& e) {
        std::cerr << "oravel-inspect report: " << e.what() << '\n';
    }
    return 1;
}

const Registration reg{
    {"report",
     "--format pdf|txt|json --right R.jpg --left L.jpg --name NAME --sex male|female --age N "
     "[--complaints TEXT] [--locale CODE] [--model FILE.onnx] [--right-json R.json] [--left-json L.json] "
     "--out FILE",
     "analyses both eye images (classically, and by the model when its file is present), compares them, "
     "rates the "
     "pupil size for the age and writes the PDF, text or JSON report; --right-json/--left-json take an eye's "
     "result from a file instead of analysing its image (the PDF still embeds both images)",
     report}};

} // namespace
} // namespace oravel::inspect
