#pragma once

#include "engine/local_date_time.h"
#include "engine/scan_record.h"

#include <chrono>
#include <optional>
#include <string>

namespace oravel::bench {

// Row i of a practitioner's history: about a thousand people, both sexes, every third without
// complaints, one examination every 37 minutes, both eyes stored as `eyeJson`.
inline ScanRecord sampleScan(int i, const std::string& eyeJson) {
    ScanRecord r;
    r.patient_name = "Person " + std::to_string(i % 997);
    r.patient_sex = i % 2 ? "Male" : "Female";
    r.patient_age = 20 + i % 60;
    r.complaints = i % 3 ? std::optional<std::string>("headaches and poor sleep") : std::nullopt;
    r.scan_date = makeLocalDateTime(2020, 1, 1, 8, 0, 0, 0) + std::chrono::minutes(37 * i);
    r.right_eye_path = "/home/user/Documents/GalleryImages/gallery_right_" + std::to_string(i) + ".jpg";
    r.left_eye_path = "/home/user/Documents/GalleryImages/gallery_left_" + std::to_string(i) + ".jpg";
    r.right_eye_json = eyeJson;
    r.left_eye_json = eyeJson;
    r.anisocoria_json =
        R"j({"absoluteDiff":1.2,"relativeDiff":3.5,"largerPupil":"Right (OD)","severity":"mild"})j";
    r.age_norm_json = R"j({"ageGroup":"Adult (20-59)","expectedRange":"3.0-5.0 mm"})j";
    return r;
}

} // namespace oravel::bench
