// The PDF export's own work for two camera-sized eye pictures: preparing both images (decode, scale to
// 2000 px, JPEG 85) and producing the document. The pictures are noisy 4000 x 3000 JPEGs of quality 92,
// about the size a 12-megapixel iriscope writes, so decoding costs what it costs in practice.

#include "l10n/app_localizations.h"
#include "platform/image_codec.h"
#include "reports/interpretation_texts.h"
#include "reports/json_report.h"
#include "reports/pdf_report.h"
#include "reports/report_image.h"
#include "reports/txt_report.h"
#include "tests/reports/report_fixtures.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace oravel;

// Draws concentric zones around the centre (2000, 1500): a disc of 20 below radius 300, a rippled
// ring up to 1100, and 200 outside. Each channel adds 15 per channel index and seeded uniform
// noise of plus or minus 12, so the same seed always yields the same bytes.
QByteArray cameraJpeg(unsigned seed) {
    RgbImage image;
    image.width = 4000;
    image.height = 3000;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const double dx = x - 2000.0;
            const double dy = y - 1500.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            // The ring's ripple has amplitude 40 and is truncated to int: at r = 500, sin(500 /
            // 23) is about 0.249, 40 times that is 9.98, giving a base of 90 + 9 = 99.
            const int base = r < 300 ? 20 : r < 1100 ? 90 + static_cast<int>(40 * std::sin(r / 23.0)) : 200;
            std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 3;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(std::clamp(base + 15 * c + noise(random), 0, 255));
        }
    const std::vector<std::uint8_t> jpeg = encodeJpeg(image, 92);
    return QByteArray(reinterpret_cast<const char*>(jpeg.data()), static_cast<qsizetype>(jpeg.size()));
}

// dir is declared first, so it exists before the constructor body builds the two paths inside it;
// QTemporaryDir removes its directory, with both files, when Inputs is destroyed.
struct Inputs {
    QTemporaryDir dir;
    QString right;
    QString left;
    ReportData data = testing::sampleReportData();

    Inputs() {
        right = dir.path() + "/right.jpg";
        left = dir.path() + "/left.jpg";
        // Different seeds give the two pictures different noise, so neither eye's file is a copy
        // of the other.
        for (const auto& [path, seed] : {std::pair{right, 1u}, std::pair{left, 2u}}) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(cameraJpeg(seed));
        }
    }
};

// A function-local static: the two 4000 x 3000 pictures are encoded on the first call only, and
// every benchmark calls this before its timed loop, so that cost never lands in a measurement.
Inputs& inputs() {
    static Inputs shared;
    return shared;
}

const l10n::AppLocalizationsEn english;

// The whole of the PDF export between reading the files and writing the result.
void BM_PdfReportFromTwo4000x3000Images(benchmark::State& state) {
    Inputs& in = inputs();
    qint64 bytes = 0;
    for (auto _ : state) {
        const ReportImages images = loadReportImages(in.right, in.left);
        const QByteArray pdf = buildPdfReport(in.data, english, images.right, images.left);
        // Keeps the last PDF's size for the pdf_kB counter; every iteration builds from the same
        // input.
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pdf_kB"] = static_cast<double>(bytes) / 1024.0;
    state.counters["input_kB"] = static_cast<double>(QFile(in.right).size()) / 1024.0;
}
BENCHMARK(BM_PdfReportFromTwo4000x3000Images)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the two images prepared one after the other.
void BM_PdfReportFromTwo4000x3000ImagesInSequence(benchmark::State& state) {
    Inputs& in = inputs();
    for (auto _ : state) {
        const QByteArray right = loadReportImage(in.right);
        const QByteArray left = loadReportImage(in.left);
        benchmark::DoNotOptimize(buildPdfReport(in.data, english, right, left).data());
    }
}
BENCHMARK(BM_PdfReportFromTwo4000x3000ImagesInSequence)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadReportImage4000x3000(benchmark::State& state) {
    Inputs& in = inputs();
    for (auto _ : state)
        benchmark::DoNotOptimize(loadReportImage(in.right).data());
}
BENCHMARK(BM_LoadReportImage4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdfDocumentFromPreparedImages(benchmark::State& state) {
    Inputs& in = inputs();
    // Both images are prepared before the loop, so only buildPdfReport is timed.
    const QByteArray right = loadReportImage(in.right);
    const QByteArray left = loadReportImage(in.left);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildPdfReport(in.data, english, right, left).data());
}
BENCHMARK(BM_PdfDocumentFromPreparedImages)->Unit(benchmark::kMillisecond)->UseRealTime();

// Documents that grow: n flattenings in the right eye, or complaints of n characters without a space.
// The time must grow in proportion to n (wrapping and page breaking are linear).
void BM_PdfWithManyFlattenings(benchmark::State& state) {
    Inputs& in = inputs();
    const QByteArray right = loadReportImage(in.right);
    const QByteArray left = loadReportImage(in.left);
    // A copy, so the grown list does not leak into the shared fixture the other benchmarks read.
    // data.rightResult must hold a value, since it is dereferenced without a check.
    ReportData data = in.data;
    // When the sample has no flattenings, a default-constructed BorderAnomaly is repeated instead.
    const BorderAnomaly anomaly =
        data.rightResult->flattenings.empty() ? BorderAnomaly{} : data.rightResult->flattenings.front();
    data.rightResult->flattenings.assign(static_cast<std::size_t>(state.range(0)), anomaly);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildPdfReport(data, english, right, left).data());
    // With Complexity(oN) below, the library fits the times against this n and reports how far
    // they follow a straight line.
    state.SetComplexityN(state.range(0));
}
// Multiplier 10 between 1000 and 100000 gives n = 1000, 10000 and 100000.
BENCHMARK(BM_PdfWithManyFlattenings)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

void BM_PdfWithOneLongWord(benchmark::State& state) {
    Inputs& in = inputs();
    const QByteArray right = loadReportImage(in.right);
    const QByteArray left = loadReportImage(in.left);
    ReportData data = in.data;
    data.person.mainComplaints = std::string(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(buildPdfReport(data, english, right, left).data());
    state.SetComplexityN(state.range(0));
}
// Multiplier 4 from 16384 to 1048576 gives words of 16384, 65536, 262144 and 1048576 characters.
BENCHMARK(BM_PdfWithOneLongWord)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

// Needs no pictures, only the shared report data, hence microseconds.
void BM_TextAndJsonReports(benchmark::State& state) {
    const ReportData& data = inputs().data;
    for (auto _ : state) {
        benchmark::DoNotOptimize(buildTxtReport(data, InterpretationTexts(english)).size());
        benchmark::DoNotOptimize(buildJsonReport(data).size());
    }
}
BENCHMARK(BM_TextAndJsonReports)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Without a display the offscreen platform is used; a platform already chosen in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the PDF's fonts need it
    benchmark::Initialize(&argc, argv);
    // Returns 1 when arguments remain that the library did not recognise, so a mistyped flag stops
    // the run instead of being ignored.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
