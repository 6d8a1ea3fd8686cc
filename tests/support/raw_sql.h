#pragma once

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace oravel {

// Runs SQL straight against a history file, as another program (or a damaged disk) would.
inline void runRawSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// A history as an earlier version left it: in write-ahead-log mode, with the rows of `people` (dated
// 2024-05-01, 02, ...) still in its log ("-wal") beside the file.
inline void writeHistoryWithItsLog(const std::string& path, const std::vector<std::string>& people) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    const std::string schema =
        "PRAGMA page_size = 16384; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
        "PRAGMA wal_autocheckpoint = 0;"
        "CREATE TABLE scans (id INTEGER PRIMARY KEY AUTOINCREMENT, patient_name TEXT NOT NULL, "
        "patient_sex TEXT NOT NULL, patient_age INTEGER NOT NULL, complaints TEXT, scan_date TEXT NOT NULL, "
        "right_eye_path TEXT, left_eye_path TEXT, right_eye_json TEXT, left_eye_json TEXT, "
        "anisocoria_json TEXT, age_norm_json TEXT, is_synced INTEGER DEFAULT 0);"
        "CREATE INDEX idx_patient_name ON scans(patient_name);"
        "CREATE INDEX idx_scan_date ON scans(scan_date); PRAGMA user_version = 1;";
    ASSERT_EQ(sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    for (std::size_t i = 0; i < people.size(); ++i) {
        const std::string insert = "INSERT INTO scans (patient_name, patient_sex, patient_age, scan_date) "
                                   "VALUES ('" +
                                   people[i] + "', 'Female', 40, '2024-05-0" + std::to_string(i + 1) +
                                   "T09:00:00.000')";
        ASSERT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);
}

} // namespace oravel
