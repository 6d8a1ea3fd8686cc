#pragma once

#include "shell/camera_settings.h"
#include "ui/dialog_frame.h"

class QComboBox;
class QSlider;

namespace oravel {

class ToggleSwitch;

// The camera-settings dialog of the title bar: preferred camera, default zoom and five switches.
// It opens with the values saved last (the defaults on a first opening); Submit saves them and
// confirms with a green notice, Cancel and a tap outside leave them as they were.
class CameraSettingsDialog : public DialogFrame {
    Q_OBJECT
public:
    explicit CameraSettingsDialog(QWidget* parent = nullptr);

    const CameraSettings& values() const { return settings_; }

    // Submit: saves, closes the dialog and confirms. When the values cannot be saved the dialog
    // stays open and a red notice says why.
    void saveCameraSettings();

    QComboBox* cameraChoice() const { return camera_; }
    QSlider* zoomSlider() const { return zoom_; }
    ToggleSwitch* autoSavePdfSwitch() const { return switches_[0]; }
    ToggleSwitch* includeImagesSwitch() const { return switches_[1]; }
    ToggleSwitch* showMlComparisonSwitch() const { return switches_[2]; }
    ToggleSwitch* showZoneOverlaySwitch() const { return switches_[3]; }
    ToggleSwitch* autoDetectPupilSwitch() const { return switches_[4]; }
    Button* cancelButton() const { return cancel_; }
    Button* submitButton() const { return submit_; }

protected:
    void retranslate() override;

private:
    void showValues();

    CameraSettings settings_;
    QLabel* cameraSection_;
    QLabel* preferredCamera_;
    ComboBox* camera_;
    QLabel* defaultZoom_;
    Slider* zoom_;
    QLabel* zoomValue_;
    QLabel* analysisSection_;
    QLabel* exportSection_;
    ToggleSwitch* switches_[5];
    QLabel* switchLabels_[5];
    Button* cancel_;
    Button* submit_;
};

} // namespace oravel
