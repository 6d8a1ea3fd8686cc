#include "capture/capture_slots.h"

#include "platform/examination_folder.h"

namespace oravel {

std::optional<QString> savedRightEyePath;
std::optional<Person> currentPerson;
std::optional<double> capturedIrisDiameterPx;
std::optional<double> capturedZoomLevel;

void removeExaminationPictures() {
    emptyExaminationPicturesFolder();
}

} // namespace oravel
