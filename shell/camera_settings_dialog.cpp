/*
 * Shows and edits one CameraSettings held in settings_. The constructor reads the saved values and
 * builds a combo box, a zoom slider and five toggle switches, each wired to write its change
 * straight into settings_. It then shows the values and fills in the texts. Only Submit stores
 * settings_, through writeCameraSettings; Cancel just closes, and the edits are lost. The switches
 * are addressed by SwitchIndex in switches_, switchLabels_ and field(), so their order on screen
 * (analysis first, then export) can differ from the index order.
 */
#include "shell/camera_settings_dialog.h"

#include "platform/preference_store.h"
#include "ui/accessibility.h"
#include "ui/navigation.h"
#include "ui/notices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace oravel {

namespace {

// The switches in the order of the dialog's members.
enum SwitchIndex { autoSavePdf, includeImages, showMlComparison, showZoneOverlay, autoDetectPupil };

QLabel* sectionTitle(QWidget* parent) {
    return makeLabel(QString(), {12, theme::bold, theme::accent, 1.2}, parent);
}

// For 1.0: (1.0 - 0.5) / 0.25 = 2. kMaxMagnification gives 10, so the slider has eleven positions,
// 0 to 10. lround absorbs a quotient such as 1.9999.
int sliderPosition(double magnification) {
    return int(std::lround((snapMagnification(magnification) - kMinMagnification) / kMagnificationStep));
}

// This is the inverse of sliderPosition: position 4 gives 0.5 + 4 × 0.25 = 1.5.
double magnificationAt(int position) {
    return kMinMagnification + position * kMagnificationStep;
}

// The default branch answers for autoDetectPupil and for any index outside the enum.
bool& field(CameraSettings& settings, int index) {
    switch (index) {
    case autoSavePdf:
        return settings.autoSavePdf;
    case includeImages:
        return settings.includeImages;
    case showMlComparison:
        return settings.showMlComparison;
    case showZoneOverlay:
        return settings.showZoneOverlay;
    default:
        return settings.autoDetectPupil;
    }
}

} // namespace

// settings_ starts from the saved values. Every widget below is first given its value from
// settings_ by showValues.
CameraSettingsDialog::CameraSettingsDialog(QWidget* parent) : DialogFrame(parent) {
    setObjectName(QStringLiteral("cameraSettingsDialog"));
    settings_ = readCameraSettings(preferenceStore());

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(0);

    cameraSection_ = sectionTitle(content);
    column->addWidget(cameraSection_);
    column->addSpacing(12);
    preferredCamera_ = makeLabel(QString(), {13, theme::regular, theme::whiteAt(0.7)}, content);
    column->addWidget(preferredCamera_);
    column->addSpacing(4);
    camera_ = new ComboBox(content);
    camera_->setObjectName(QStringLiteral("preferredCamera"));
    camera_->setFont(theme::font(14));
    // The item data 0 to 2 is the PreferredCamera value in enum order. Because items are added in
    // that order, an item's index also equals its enum value, which showValues relies on. The
    // items' texts are set in retranslate.
    for (int i = 0; i < 3; ++i)
        camera_->addItem(QString(), i);
    column->addWidget(camera_);
    column->addSpacing(8);

    auto* zoomRow = new QHBoxLayout;
    zoomRow->setSpacing(12);
    defaultZoom_ = makeLabel(QString(), {13, theme::regular, theme::whiteAt(0.7)}, content);
    zoomRow->addWidget(defaultZoom_);
    zoom_ = new Slider(content);
    zoom_->setObjectName(QStringLiteral("defaultZoom"));
    // The range 0 to 10 covers 0.5x to 3.0x in steps of 0.25. A page step of 1 makes Page Up and
    // Page Down move one step at a time.
    zoom_->setRange(0, sliderPosition(kMaxMagnification));
    zoom_->setPageStep(1);
    zoom_->setMinimumHeight(32);
    // Read as the zoom it stands for ("1.0x"), not as the step number.
    zoom_->setSpokenValue(magnificationAt,
                          [](int position) { return magnificationLabel(magnificationAt(position)); });
    zoomRow->addWidget(zoom_, 1);
    zoomValue_ = makeLabel(QString(), {12, theme::regular, theme::white}, content);
    zoomValue_->setObjectName(QStringLiteral("zoomValue"));
    // The label is sized for a text of the form "0.0x" plus 2 px, so it keeps room for the value
    // as the value changes.
    zoomValue_->setMinimumWidth(QFontMetrics(zoomValue_->font()).horizontalAdvance(QStringLiteral("0.0x")) +
                                2);
    zoomRow->addWidget(zoomValue_);
    column->addLayout(zoomRow);
    column->addWidget(makeDivider(theme::whiteAt(0.24), 24, content));

    // Builds a row holding the label and the switch, keeps both under `index`, and makes every
    // toggle write into the matching field of settings_.
    auto addSwitch = [&](int index) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 8);
        switchLabels_[index] = makeLabel(QString(), {13, theme::regular, theme::white}, content, true);
        row->addWidget(switchLabels_[index], 1);
        switches_[index] = new ToggleSwitch(content);
        row->addWidget(switches_[index]);
        column->addLayout(row);
        connect(switches_[index], &QAbstractButton::toggled, this,
                [this, index](bool on) { field(settings_, index) = on; });
    };
    analysisSection_ = sectionTitle(content);
    column->addWidget(analysisSection_);
    column->addSpacing(12);
    // The order of these calls sets the order on screen; the indices keep their enum meaning
    // whatever the order.
    addSwitch(showMlComparison);
    addSwitch(showZoneOverlay);
    addSwitch(autoDetectPupil);
    column->addWidget(makeDivider(theme::whiteAt(0.24), 24, content));
    exportSection_ = sectionTitle(content);
    column->addWidget(exportSection_);
    column->addSpacing(12);
    addSwitch(autoSavePdf);
    addSwitch(includeImages);
    switches_[autoSavePdf]->setObjectName(QStringLiteral("autoSavePdf"));
    switches_[includeImages]->setObjectName(QStringLiteral("includeImages"));
    switches_[showMlComparison]->setObjectName(QStringLiteral("showMlComparison"));
    switches_[showZoneOverlay]->setObjectName(QStringLiteral("showZoneOverlay"));
    switches_[autoDetectPupil]->setObjectName(QStringLiteral("autoDetectPupil"));

    setTitle(icons::settings, theme::accent, QString());
    setContent(content, 450);
    cancel_ = addAction(QString(), dialogTextActionStyle());
    submit_ = addAction(QString(), dialogFilledActionStyle());
    cancel_->setObjectName(QStringLiteral("cancel"));
    submit_->setObjectName(QStringLiteral("submit"));

    // The values are shown before the camera and zoom signals are connected, so setting the
    // initial values does not run those handlers. The switches are already connected at this
    // point, which is why showValues works from a copy.
    showValues();
    connect(camera_, &QComboBox::currentIndexChanged, this,
            [this](int index) { settings_.cameraType = PreferredCamera(camera_->itemData(index).toInt()); });
    connect(zoom_, &QSlider::valueChanged, this, [this](int position) {
        settings_.magnification = magnificationAt(position);
        zoomValue_->setText(magnificationLabel(settings_.magnification));
    });
    connect(cancel_, &QAbstractButton::clicked, this, [] { closeDialog(); });
    connect(submit_, &QAbstractButton::clicked, this, &CameraSettingsDialog::saveCameraSettings);
    retranslate();
}

void CameraSettingsDialog::showValues() {
    // The switches write back into settings_ as they are set; a copy keeps the values to show.
    CameraSettings values = settings_;
    // The combo's index equals the enum value because its items were added in enum order.
    camera_->setCurrentIndex(int(values.cameraType));
    zoom_->setValue(sliderPosition(values.magnification));
    zoomValue_->setText(magnificationLabel(values.magnification));
    for (int i = 0; i < 5; ++i)
        switches_[i]->setChecked(field(values, i));
    // Whatever the switch handlers wrote while the switches were being set, settings_ ends equal
    // to what is shown.
    settings_ = values;
}

// On failure the method returns before closeDialog, so the dialog stays open with the edits
// intact, and a red notice shows the store's error for 4 seconds. On success the dialog closes
// first and the green notice follows.
void CameraSettingsDialog::saveCameraSettings() {
    const auto& texts = localizationsOf(this);
    try {
        writeCameraSettings(preferenceStore(), settings_);
    } catch (const PreferenceError& e) {
        ContextFreeNotice failure;
        failure.title = texts.settings();
        failure.message = texts.failed(QString::fromStdString(e.what()));
        failure.background = theme::noticeError;
        failure.textColor = theme::white;
        failure.durationMs = 4000;
        showContextFreeNotice(failure);
        return;
    }
    closeDialog();
    ContextFreeNotice saved;
    saved.title = texts.settings();
    saved.message = texts.settingsSaved();
    saved.background = theme::noticeSuccess;
    saved.textColor = theme::white;
    showContextFreeNotice(saved);
}

// Sets every visible text and every accessible name, so the dialog reads correctly in a new
// language after a change.
void CameraSettingsDialog::retranslate() {
    const auto& texts = localizationsOf(this);
    setTitleText(texts.settings());
    cameraSection_->setText(texts.cameraIriscope());
    preferredCamera_->setText(texts.preferredCamera());
    // The buddy links the label to its control, so the label's shortcut focuses that control. The
    // spoken name drops the trailing colon the visible label carries.
    preferredCamera_->setBuddy(camera_);
    camera_->setSpokenName(withoutTrailingColon(texts.preferredCamera()));
    // The first entry is the product's name in every language.
    camera_->setItemText(0, QStringLiteral("Dino-Lite"));
    camera_->setItemText(1, texts.usbCamera());
    camera_->setItemText(2, texts.autoDetect());
    defaultZoom_->setText(texts.defaultZoom());
    defaultZoom_->setBuddy(zoom_);
    zoom_->setAccessibleName(withoutTrailingColon(texts.defaultZoom()));
    analysisSection_->setText(texts.analysis());
    exportSection_->setText(texts.exportAndReports());
    switchLabels_[autoSavePdf]->setText(texts.autoSavePdf());
    switchLabels_[includeImages]->setText(texts.includeImages());
    switchLabels_[showMlComparison]->setText(texts.showMlComparison());
    switchLabels_[showZoneOverlay]->setText(texts.showZoneOverlay());
    switchLabels_[autoDetectPupil]->setText(texts.autoDetectPupil());
    // A switch is read by the words of its row.
    for (int i = 0; i < 5; ++i) {
        // The accessible name is copied from the label's current text, so this loop must run after
        // the labels are set above.
        switchLabels_[i]->setBuddy(switches_[i]);
        switches_[i]->setAccessibleName(switchLabels_[i]->text());
    }
    cancel_->setText(texts.cancel());
    submit_->setText(texts.submit());
}

} // namespace oravel
