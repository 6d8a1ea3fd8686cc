#pragma once

#include "platform/camera.h"

namespace oravel {

// Qt Multimedia: QMediaDevices for the list, QCamera with QMediaCaptureSession, QImageCapture and a
// QVideoSink for each controller. The sink's frames are the controller's preview frames.
class QtCameraSystem : public CameraSystem {
public:
    QFuture<std::vector<CameraDescription>> availableCameras() override;
    std::unique_ptr<CameraController> createController(const CameraDescription& camera,
                                                       ResolutionPreset preset, bool enableAudio,
                                                       ImageFormatGroup format) override;
};

} // namespace oravel
