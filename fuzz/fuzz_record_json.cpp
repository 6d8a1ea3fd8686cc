// Arbitrary text through the readers of result files and of a stored scan's result columns: every
// failure must come out as RecordReadError, never as another exception or a crash. What is read is
// written again and must read back the same.
#include "engine/age_norm.h"
#include "engine/anisocoria.h"
#include "engine/eye_analysis_result.h"
#include "engine/record_json.h"
#include "engine/scan_record.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

template <typename R> void roundTrip(std::string_view text) {
    try {
        const R record = oravel::readRecordJson<R>(text);
        const std::string written = oravel::encodeJson(record.toJson());
        if (oravel::encodeJson(oravel::readRecordJson<R>(written).toJson()) != written)
            std::abort();
    } catch (const oravel::RecordReadError&) {
    }
}

// A scans row from a JSON object of column names: numbers, texts and nulls as SQLite stores them.
void scanRow(std::string_view text) {
    oravel::Json json;
    try {
        json = oravel::decodeJson(text);
    } catch (const oravel::RecordReadError&) {
        return;
    }
    if (!json.is_object())
        return;
    oravel::RowMap row;
    for (const auto& [key, value] : json.items()) {
        if (value.is_number_integer())
            row.set(key, value.get<std::int64_t>());
        else if (value.is_number())
            row.set(key, value.get<double>());
        else if (value.is_string())
            row.set(key, value.get<std::string>());
        else
            row.set(key, std::monostate{});
    }
    try {
        const oravel::ScanRecord record = oravel::fromMap(row);
        if (!(oravel::fromMap(oravel::toMap(record)) == record))
            std::abort();
        // The result columns are read as the history screen reads them.
        for (const auto& column : {record.right_eye_json, record.left_eye_json})
            if (column)
                roundTrip<oravel::EyeAnalysisResult>(*column);
    } catch (const oravel::RecordReadError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        roundTrip<oravel::EyeAnalysisResult>(text);
        break;
    case 1:
        roundTrip<oravel::AnisocoriaResult>(text);
        break;
    default:
        scanRow(text);
        break;
    }
    return 0;
}
