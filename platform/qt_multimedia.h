#pragma once

namespace oravel {

// Makes Qt Multimedia the machine's cameras and sound (cameraSystem() and audioSystem() without an
// installed stand-in). The program calls it once at start, after the application object is made.
void useQtMultimedia();

} // namespace oravel
