/*
 * Installs function-local static Qt camera and audio systems as the machine's; calling again
 * installs the same two objects.
 */
#include "platform/qt_multimedia.h"

#include "platform/audio_player.h"
#include "platform/qt_camera.h"

namespace oravel {

void useQtMultimedia() {
    static QtCameraSystem cameras;
    static QtAudioSystem audio;
    setMachineCameraSystem(&cameras);
    setMachineAudioSystem(&audio);
}

} // namespace oravel
