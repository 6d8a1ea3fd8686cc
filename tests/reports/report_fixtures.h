#pragma once

#include "engine/age_norm.h"
#include "engine/anisocoria.h"
#include "engine/eye_analysis_result.h"
#include "reports/report_data.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace oravel::testing {

inline std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(ORAVEL_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
    if (!in)
        throw std::runtime_error("missing fixture " + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline EyeAnalysisResult fixtureEye(const std::string& name) {
    return EyeAnalysisResult::fromJson(Json::parse(readFixture(name)));
}

// Both eyes of the report fixtures (a spastic right eye with every kind of finding, an atonic left eye
// with a centred circular pupil), compared as the analysis run compares them, seen on 3 March 2026 at
// 14:05:09.250.
inline ReportData sampleReportData() {
    ReportData data;
    data.person.name = "Anna-Maria O'Neil";
    data.person.sex = Sex::female;
    data.person.age = 42;
    data.person.mainComplaints = "Headaches, fatigue";
    data.rightResult = fixtureEye("report_right_eye.json");
    data.leftResult = fixtureEye("report_left_eye.json");
    data.anisocoria = computeAnisocoria(*data.leftResult, *data.rightResult);
    data.ageNorm = evaluateAgeNorm(data.leftResult, data.rightResult, data.person.age);
    data.captureMetrics = CaptureDistanceMetrics(std::nullopt);
    data.time = makeLocalDateTime(2026, 3, 3, 14, 5, 9, 250000);
    return data;
}

} // namespace oravel::testing
