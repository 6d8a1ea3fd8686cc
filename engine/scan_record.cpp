/*
 * Converts scan records between the struct and database rows. buildScanRecord fills a record from
 * an examination, encoding each present result as compact JSON text. toMap writes the record as 13
 * columns. fromMap reads a row back through RowReader, which checks each column's storage class
 * and throws RecordReadError naming the column. RowMap keeps columns in insertion order and finds
 * them by linear search, so setting a column a second time replaces its value in place.
 */
#include "engine/scan_record.h"

#include <algorithm>

namespace oravel {
namespace {

// An absent text becomes the monostate alternative, which the row stores as null.
RowValue textOrNull(const std::optional<std::string>& text) {
    return text ? RowValue(*text) : RowValue();
}

// Takes any optional record with a toJson member. An absent record stays absent rather than
// becoming the text "null", so its column reads back as null.
std::optional<std::string> encodedOrAbsent(const auto& record) {
    if (!record)
        return std::nullopt;
    return encodeJson(record->toJson());
}

// The cases follow the variant's alternative order: monostate, int64, double, string. Index 3
// falls to the default. Reordering RowValue would mislabel the error messages.
const char* storageClassName(const RowValue& value) {
    switch (value.index()) {
    case 0:
        return "null";
    case 1:
        return "an integer";
    case 2:
        return "a real number";
    default:
        return "text";
    }
}

// Gives messages such as "patient_age: expected an integer, found text". A null found pointer
// means the row has no such column.
[[noreturn]] void wrongColumn(std::string_view column, const char* expected, const RowValue* found) {
    throw RecordReadError(std::string(column) + ": expected " + expected + ", found " +
                          (found == nullptr ? "no such column" : storageClassName(*found)));
}

class RowReader {
public:
    explicit RowReader(const RowMap& row) : row_(row) {}

    // Required reads accept only the exact alternative. A null or a double in an integer column
    // throws rather than converting.
    std::int64_t requiredInteger(std::string_view column) const {
        const RowValue* value = row_.find(column);
        if (value == nullptr || !std::holds_alternative<std::int64_t>(*value))
            wrongColumn(column, "an integer", value);
        return std::get<std::int64_t>(*value);
    }

    std::string requiredText(std::string_view column) const {
        const RowValue* value = row_.find(column);
        if (value == nullptr || !std::holds_alternative<std::string>(*value))
            wrongColumn(column, "text", value);
        return std::get<std::string>(*value);
    }

    // A missing column and a null both read as absent. Only a value of another storage class
    // throws.
    std::optional<std::int64_t> optionalInteger(std::string_view column) const {
        const RowValue* value = row_.find(column);
        if (value == nullptr || std::holds_alternative<std::monostate>(*value))
            return std::nullopt;
        if (!std::holds_alternative<std::int64_t>(*value))
            wrongColumn(column, "an integer or null", value);
        return std::get<std::int64_t>(*value);
    }

    std::optional<std::string> optionalText(std::string_view column) const {
        const RowValue* value = row_.find(column);
        if (value == nullptr || std::holds_alternative<std::monostate>(*value))
            return std::nullopt;
        if (!std::holds_alternative<std::string>(*value))
            wrongColumn(column, "text or null", value);
        return std::get<std::string>(*value);
    }

    // Never throws. A missing column, null, text or any number other than 1 reads as false. A real
    // 1.0 also counts as true, so a flag stored as a float still reads back.
    bool isOne(std::string_view column) const {
        const RowValue* value = row_.find(column);
        if (value == nullptr)
            return false;
        if (const auto* integer = std::get_if<std::int64_t>(value))
            return *integer == 1;
        if (const auto* real = std::get_if<double>(value))
            return *real == 1.0;
        return false;
    }

private:
    // A reference, so the reader must not outlive the row; fromMap uses it only within the call.
    const RowMap& row_;
};

} // namespace

// Going through set means a column repeated in the list keeps its first position but takes its
// last value.
RowMap::RowMap(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries)
        set(entry.first, entry.second);
}

// Each call searches linearly, so it costs the current number of columns.
void RowMap::set(std::string_view column, RowValue value) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == column; });
    if (it != entries_.end())
        it->second = std::move(value);
    else
        entries_.emplace_back(std::string(column), std::move(value));
}

const RowValue* RowMap::find(std::string_view column) const {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == column; });
    return it == entries_.end() ? nullptr : &it->second;
}

ScanRecord buildScanRecord(const Person& person, LocalDateTime scanDate,
                           std::optional<std::string> rightImagePath,
                           std::optional<std::string> leftImagePath,
                           const std::optional<EyeAnalysisResult>& rightResult,
                           const std::optional<EyeAnalysisResult>& leftResult,
                           const std::optional<AnisocoriaResult>& anisocoria,
                           const std::optional<AgeNormResult>& ageNorm) {
    ScanRecord record;
    record.patient_name = person.name;
    record.patient_sex = sexLabel(person.sex);
    record.patient_age = person.age;
    record.complaints = person.mainComplaints;
    record.scan_date = scanDate;
    record.right_eye_path = std::move(rightImagePath);
    record.left_eye_path = std::move(leftImagePath);
    record.right_eye_json = encodedOrAbsent(rightResult);
    record.left_eye_json = encodedOrAbsent(leftResult);
    record.anisocoria_json = encodedOrAbsent(anisocoria);
    // The age norm goes through ageNormJson rather than a toJson member, so it cannot use
    // encodedOrAbsent.
    if (ageNorm)
        record.age_norm_json = encodeJson(ageNormJson(*ageNorm));
    // A newly built record always starts unsynced.
    record.is_synced = false;
    return record;
}

RowMap toMap(const ScanRecord& record) {
    return RowMap{
        {"id", record.id ? RowValue(*record.id) : RowValue()},
        {"patient_name", record.patient_name},
        {"patient_sex", record.patient_sex},
        {"patient_age", record.patient_age},
        {"complaints", textOrNull(record.complaints)},
        {"scan_date", toIsoLocalText(record.scan_date)},
        {"right_eye_path", textOrNull(record.right_eye_path)},
        {"left_eye_path", textOrNull(record.left_eye_path)},
        {"right_eye_json", textOrNull(record.right_eye_json)},
        {"left_eye_json", textOrNull(record.left_eye_json)},
        {"anisocoria_json", textOrNull(record.anisocoria_json)},
        {"age_norm_json", textOrNull(record.age_norm_json)},
        {"is_synced", std::int64_t{record.is_synced ? 1 : 0}},
    };
}

ScanRecord fromMap(const RowMap& row) {
    const RowReader in(row);
    ScanRecord record;
    record.id = in.optionalInteger("id");
    record.patient_name = in.requiredText("patient_name");
    record.patient_sex = in.requiredText("patient_sex");
    record.patient_age = in.requiredInteger("patient_age");
    record.complaints = in.optionalText("complaints");
    // The raw text is kept so the error can quote it when parsing fails.
    const std::string dateText = in.requiredText("scan_date");
    const std::optional<LocalDateTime> date = parseIsoLocalText(dateText);
    if (!date)
        throw RecordReadError("scan_date: not an ISO-8601 date and time: \"" + dateText + "\"");
    record.scan_date = *date;
    record.right_eye_path = in.optionalText("right_eye_path");
    record.left_eye_path = in.optionalText("left_eye_path");
    record.right_eye_json = in.optionalText("right_eye_json");
    record.left_eye_json = in.optionalText("left_eye_json");
    record.anisocoria_json = in.optionalText("anisocoria_json");
    record.age_norm_json = in.optionalText("age_norm_json");
    // Mirrors toMap, which writes 1 or 0; any other stored value reads as false.
    record.is_synced = in.isOne("is_synced");
    return record;
}

} // namespace oravel
