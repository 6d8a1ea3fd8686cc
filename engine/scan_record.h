#pragma once

#include "engine/age_norm.h"
#include "engine/anisocoria.h"
#include "engine/eye_analysis_result.h"
#include "engine/local_date_time.h"
#include "engine/person.h"
#include "engine/record_json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace oravel {

// One value of a database row: the SQLite storage classes the scans table uses.
using RowValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// A database row as column name -> value, in column order.
class RowMap {
public:
    using Entry = std::pair<std::string, RowValue>;

    RowMap() = default;
    RowMap(std::initializer_list<Entry> entries);

    // Replaces the column's value, or appends the column when it is new.
    void set(std::string_view column, RowValue value);
    // Null when the row has no such column.
    const RowValue* find(std::string_view column) const;
    const std::vector<Entry>& entries() const { return entries_; }

    bool operator==(const RowMap&) const = default;

private:
    std::vector<Entry> entries_;
};

// One row of the scans table; the fields are named as their columns.
struct ScanRecord {
    std::optional<std::int64_t> id; // absent until stored
    std::string patient_name;
    std::string patient_sex; // "Male" or "Female"
    std::int64_t patient_age = 0;
    std::optional<std::string> complaints;
    LocalDateTime scan_date{};
    std::optional<std::string> right_eye_path;
    std::optional<std::string> left_eye_path;
    std::optional<std::string> right_eye_json;
    std::optional<std::string> left_eye_json;
    std::optional<std::string> anisocoria_json;
    std::optional<std::string> age_norm_json;
    bool is_synced = false;

    bool operator==(const ScanRecord&) const = default;
};

// The record of one examination, with the results as compact JSON texts (absent results stay null).
ScanRecord buildScanRecord(const Person& person, LocalDateTime scanDate,
                           std::optional<std::string> rightImagePath,
                           std::optional<std::string> leftImagePath,
                           const std::optional<EyeAnalysisResult>& rightResult,
                           const std::optional<EyeAnalysisResult>& leftResult,
                           const std::optional<AnisocoriaResult>& anisocoria,
                           const std::optional<AgeNormResult>& ageNorm);

// The 13 columns in field order: id and the optional texts as null when absent, patient_age as an
// integer, scan_date as ISO-8601 local text, is_synced as 1 or 0.
RowMap toMap(const ScanRecord& record);

// Throws RecordReadError naming the column when patient_name, patient_sex or patient_age is missing, any
// column has the wrong storage class, or scan_date is not ISO-8601 text. Missing optional columns read as
// null; is_synced is true exactly when it holds 1.
ScanRecord fromMap(const RowMap& row);

} // namespace oravel
