/*
 * Defines the examination's shared slots; each starts out empty.
 */
#include "capture/capture_slots.h"

namespace oravel {

std::optional<QString> savedRightEyePath;
std::optional<Person> currentPerson;
std::optional<double> capturedIrisDiameterPx;
std::optional<double> capturedZoomLevel;

} // namespace oravel
