#pragma once

#include "engine/person.h"

#include <QString>

#include <optional>

// The examination in progress, carried between the screens that are created and discarded one after
// another (home, person form, image source, capture, review, hub, analysis). In memory only, absent
// at start, touched on the interface thread only.
namespace oravel {

// The right-eye image of the examination. Cleared by the home screen's start action and by the
// analysis screen's new-scan and finish callbacks.
extern std::optional<QString> savedRightEyePath;

// The examined person, written by the person form. Cleared by the start action and by finish.
extern std::optional<Person> currentPerson;

// The right eye's iris diameter and zoom level left by the auto-capture screen; never cleared, so
// every later analysis of the process reads them.
extern std::optional<double> capturedIrisDiameterPx;
extern std::optional<double> capturedZoomLevel;

} // namespace oravel
