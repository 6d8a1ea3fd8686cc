/*
 * Tests how a ScanRecord is built from a person, an exam time, image paths and analysis results,
 * and how it is converted to and from a RowMap of database columns. buildScanRecord stores each
 * result as encoded JSON text, or leaves it null when the result is absent. toMap writes thirteen
 * columns in field order, with the date as ISO text and the boolean as an integer 0 or 1. fromMap
 * reads those back, treats missing optional columns as null, and throws a RecordReadError naming
 * the column when a value has the wrong type. RowMap keeps its columns in insertion order.
 */
#include "engine/scan_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace oravel {
namespace {

using testing::HasSubstr;

// Grade A differs from the reader's default grade C, so a result read back from JSON shows the
// grade was really read.
EyeAnalysisResult eye(double ratio, double pupilPx) {
    EyeAnalysisResult r;
    r.pupilIrisRatio = ratio;
    r.pupilDiameterPx = pupilPx;
    r.qualityGrade = "A";
    return r;
}

const Person ana{"Ana Lopez", Sex::female, 42, "Headaches"};
// The last argument 125000 appears in the row as the fraction .125 after the seconds.
const LocalDateTime examDate = makeLocalDateTime(2024, 5, 1, 14, 3, 7, 125000);

ScanRecord fullRecord() {
    const EyeAnalysisResult right = eye(25.0, 100.0);
    const EyeAnalysisResult left = eye(27.0, 108.0);
    AgeNormResult ageNorm{42, "2.5-3.5mm", 3.12, PupilSizeStatus::normal, "Within", "Adult (40-59)"};
    // Left goes to computeAnisocoria first. With ratios 27 and 25 the stored JSON starts with
    // absoluteDiff 2.0. The age norm arguments are age, range, measured mm, status, interpretation
    // and age group, but its JSON puts ageGroup first.
    return buildScanRecord(ana, examDate, "/tmp/od.jpg", "/tmp/os.jpg", right, left,
                           computeAnisocoria(left, right), ageNorm);
}

// A new record has no id and is_synced false. The right eye JSON equals the encoder's exact
// output, and the left eye JSON reads back to an equal result.
TEST(BuildScanRecord, FillsEveryColumnFromThePersonAndTheResults) {
    const ScanRecord record = fullRecord();
    EXPECT_FALSE(record.id.has_value());
    EXPECT_EQ(record.patient_name, "Ana Lopez");
    EXPECT_EQ(record.patient_sex, "Female");
    EXPECT_EQ(record.patient_age, 42);
    EXPECT_EQ(record.complaints, "Headaches");
    EXPECT_EQ(record.scan_date, examDate);
    EXPECT_EQ(record.right_eye_path, "/tmp/od.jpg");
    EXPECT_EQ(record.left_eye_path, "/tmp/os.jpg");
    EXPECT_EQ(record.right_eye_json, encodeJson(eye(25.0, 100.0).toJson()));
    EXPECT_EQ(EyeAnalysisResult::fromJson(Json::parse(*record.left_eye_json)), eye(27.0, 108.0));
    EXPECT_THAT(*record.anisocoria_json, testing::StartsWith(R"~({"absoluteDiff":2.0,"relativeDiff":)~"));
    EXPECT_EQ(record.age_norm_json, R"~({"ageGroup":"Adult (40-59)","expectedRange":"2.5-3.5mm",)~"
                                    R"~("measuredMm":3.12,"status":"normal","interpretation":"Within"})~");
    EXPECT_FALSE(record.is_synced);
}

// Absent inputs stay null in the record rather than becoming empty strings.
TEST(BuildScanRecord, LeavesAbsentResultsNull) {
    const Person bob{"Bob", Sex::male, 30, std::nullopt};
    const ScanRecord record = buildScanRecord(bob, examDate, "/tmp/od.jpg", std::nullopt, eye(25, 100),
                                              std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(record.patient_sex, "Male");
    EXPECT_FALSE(record.complaints.has_value());
    EXPECT_FALSE(record.left_eye_path.has_value());
    EXPECT_TRUE(record.right_eye_json.has_value());
    EXPECT_FALSE(record.left_eye_json.has_value());
    EXPECT_FALSE(record.anisocoria_json.has_value());
    EXPECT_FALSE(record.age_norm_json.has_value());
}

// Null fields become an empty RowValue, age becomes an int64, is_synced becomes the int64 0 or 1,
// and the date becomes ISO text with a T separator.
TEST(ScanRecordRow, HasThirteenColumnsInFieldOrder) {
    ScanRecord record = fullRecord();
    record.complaints.reset();
    const RowMap row = toMap(record);
    std::vector<std::string> names;
    for (const auto& [name, value] : row.entries())
        names.push_back(name);
    EXPECT_THAT(names,
                testing::ElementsAre("id", "patient_name", "patient_sex", "patient_age", "complaints",
                                     "scan_date", "right_eye_path", "left_eye_path", "right_eye_json",
                                     "left_eye_json", "anisocoria_json", "age_norm_json", "is_synced"));
    EXPECT_EQ(*row.find("id"), RowValue());
    EXPECT_EQ(*row.find("patient_name"), RowValue(std::string("Ana Lopez")));
    EXPECT_EQ(*row.find("patient_age"), RowValue(std::int64_t{42}));
    EXPECT_EQ(*row.find("complaints"), RowValue());
    EXPECT_EQ(*row.find("scan_date"), RowValue(std::string("2024-05-01T14:03:07.125")));
    EXPECT_EQ(*row.find("is_synced"), RowValue(std::int64_t{0}));

    record.id = 17;
    record.is_synced = true;
    EXPECT_EQ(*toMap(record).find("id"), RowValue(std::int64_t{17}));
    EXPECT_EQ(*toMap(record).find("is_synced"), RowValue(std::int64_t{1}));
}

// Both a fully set record with an odd sub-second time and a sparse one with age 0 and nothing
// optional come back equal.
TEST(ScanRecordRow, RoundTripsThroughTheRowMap) {
    ScanRecord record = fullRecord();
    record.id = 5;
    record.scan_date = makeLocalDateTime(2023, 12, 31, 23, 59, 59, 999001);
    EXPECT_EQ(fromMap(toMap(record)), record);

    ScanRecord sparse = buildScanRecord(Person{"Bob", Sex::male, 0, std::nullopt}, examDate, std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    sparse.is_synced = true;
    EXPECT_EQ(fromMap(toMap(sparse)), sparse);
}

// Only these four columns are required. The date uses a space separator and no fraction, which
// fromMap still accepts as ISO-8601.
RowMap minimalRow() {
    return RowMap{{"patient_name", std::string("Ana")},
                  {"patient_sex", std::string("Female")},
                  {"patient_age", std::int64_t{42}},
                  {"scan_date", std::string("2024-05-01 14:03:07")}};
}

TEST(ScanRecordRow, MissingOptionalColumnsReadAsNull) {
    const ScanRecord record = fromMap(minimalRow());
    EXPECT_FALSE(record.id.has_value());
    EXPECT_FALSE(record.complaints.has_value());
    EXPECT_FALSE(record.right_eye_json.has_value());
    EXPECT_FALSE(record.is_synced);
    EXPECT_EQ(record.scan_date, makeLocalDateTime(2024, 5, 1, 14, 3, 7));
}

// Only the integer 1 or the real 1.0 means synced. Any other value, including the text "1" and
// null, reads as false rather than throwing.
TEST(ScanRecordRow, IsSyncedOnlyForOne) {
    struct Case {
        RowValue stored;
        bool synced;
    };
    for (const Case& c : {Case{std::int64_t{1}, true}, Case{1.0, true}, Case{std::int64_t{0}, false},
                          Case{std::int64_t{2}, false}, Case{std::int64_t{-1}, false},
                          Case{std::string("1"), false}, Case{RowValue(), false}}) {
        RowMap row = minimalRow();
        row.set("is_synced", c.stored);
        EXPECT_EQ(fromMap(row).is_synced, c.synced) << c.stored.index();
    }
}

// Messages name the column, the expected type and what was found: "no such column", "null", "an
// integer", "a real number" or "text". Integer columns reject text and reals, even 42.0, and the
// date must be ISO-8601 text.
TEST(ScanRecordRow, BadRowsThrowNamingTheColumn) {
    struct Case {
        const char* column;
        RowValue value; // monostate with `remove` true drops the column
        bool remove;
        const char* message;
    };
    for (const Case& c : {
             Case{"patient_name", {}, true, "patient_name: expected text, found no such column"},
             Case{"patient_name", {}, false, "patient_name: expected text, found null"},
             Case{"patient_sex", std::int64_t{1}, false, "patient_sex: expected text, found an integer"},
             Case{"patient_age", {}, true, "patient_age: expected an integer"},
             Case{"patient_age", std::string("42"), false, "patient_age: expected an integer, found text"},
             Case{"patient_age", 42.0, false, "patient_age: expected an integer, found a real number"},
             Case{"scan_date", {}, true, "scan_date"},
             Case{"scan_date", std::int64_t{1714572187}, false, "scan_date: expected text"},
             Case{"scan_date", std::string("01/05/2024"), false, "scan_date: not an ISO-8601"},
             Case{"id", std::string("7"), false, "id: expected an integer or null, found text"},
             Case{"complaints", std::int64_t{3}, false, "complaints: expected text or null"},
             Case{"age_norm_json", 1.5, false, "age_norm_json: expected text or null"},
         }) {
        // Rebuilds the row without the column when remove is set. Otherwise it overwrites the
        // column with the test value, using set.
        const RowMap complete = minimalRow();
        RowMap row;
        for (const auto& [name, value] : complete.entries())
            if (!(c.remove && name == c.column))
                row.set(name, value);
        if (!c.remove)
            row.set(c.column, c.value);
        try {
            fromMap(row);
            ADD_FAILURE() << "no error for " << c.column;
        } catch (const RecordReadError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.column;
        }
    }
}

// Setting an existing name replaces its value at the same position, while a new name is added at
// the end. find returns nullptr for a missing column.
TEST(RowMap, SetReplacesInPlace) {
    RowMap row{{"a", std::int64_t{1}}, {"b", 2.0}};
    row.set("a", std::string("x"));
    row.set("c", RowValue());
    ASSERT_EQ(row.entries().size(), 3U);
    EXPECT_EQ(row.entries()[0].second, RowValue(std::string("x")));
    EXPECT_EQ(row.entries()[2].first, "c");
    EXPECT_EQ(row.find("d"), nullptr);
}

} // namespace
} // namespace oravel
