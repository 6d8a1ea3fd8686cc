#pragma once

#include "platform/camera.h"
#include "platform/worker_queue.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QFuture>
#include <QKeySequence>
#include <QLabel>
#include <QWidget>

#include <exception>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

// Building blocks the capture screens share.
namespace oravel {

// The eye's code and colour on the capture screens: right "OD" in blue, left "OS" in green.
QString eyeCode(bool isRightEye);
const QColor& eyeColor(bool isRightEye);
// "right" or "left", as the picture files are named.
QString eyeWord(bool isRightEye);

// Names the shutter of a capture screen in the interface language with the eye it photographs
// ("Capture image, Right Eye (OD)"); its tooltip is the short "Capture image".
void nameCaptureButton(QAbstractButton* button, bool isRightEye);

// Fills a screen's background with `color` (the capture screens are on black).
void setPageBackground(QWidget* screen, const QColor& color);

// A key of a screen: it works wherever the focus is in the window, while the screen is the top route
// of its navigator (not under a dialog or another page).
void addScreenShortcut(QWidget* screen, const QKeySequence& key, std::function<void()> action);

// A widget showing the live preview of `controller`, scaled to cover its area and clipped at its
// edges, on black before the first frame. It repaints on each previewFrameChanged and follows the
// controller until the controller goes; the caller owns it.
QWidget* createCameraPreview(CameraController* controller, QWidget* parent);

// A page notice of the capture screens: one line in white on `color`, for `durationMs`; one that
// `staysOverNextPage` goes on over the page that replaces the screen.
void showCaptureNotice(const QWidget* screen, const QString& text, const QColor& color, int durationMs = 4000,
                       bool staysOverNextPage = false);

// The top bar of the review and the hub: the title in #248479, Manrope, large and bold, and at the
// leading edge a box outlined in #248479 with a back-style arrow. The box does not go back: it ends
// the process (exitApplication).
class ScreenHeaderBar : public QWidget {
    Q_OBJECT
public:
    explicit ScreenHeaderBar(const QString& title = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    Button* exitBox() const { return box_; }

private:
    Button* box_;
    QLabel* title_;
};

// What a RoundedActionButton shows: an icon before and after a text, in the content's style. Content
// that sets no style is bold white 16 with blue icons.
struct ActionContent {
    icons::Glyph leadingIcon = 0;
    QString text;
    icons::Glyph trailingIcon = 0;
    theme::TextStyle style{16, theme::bold, theme::white};
    QColor iconColor = theme::blue;
    int iconPx = 22;
};

// The large action button of the capture screens: exactly width by height (the screen sets them),
// filled, optionally outlined, rounded, no shadow, the content centred (a plain text gets side insets
// of half the corner radius). Always enabled.
class RoundedActionButton : public Button {
    Q_OBJECT
public:
    RoundedActionButton(const ActionContent& content, const QColor& color, int borderRadius,
                        std::optional<QColor> border = std::nullopt, QWidget* parent = nullptr);

    void setContent(const ActionContent& content);
    const ActionContent& content() const { return content_; }
    const QColor& color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ActionContent content_;
    QColor color_;
    int borderRadius_;
    std::optional<QColor> border_;
};

// A small rounded chip: an optional icon and a text in `color` on `color` at 20 %, outlined at 50 %.
Box* makeChip(icons::Glyph glyph, const QString& text, const QColor& color, bool bold, QWidget* parent,
              QLabel** label = nullptr);

// The two-part progress bar of the capture steps, 6 px high.
class TwoPartProgressBar : public QWidget {
    Q_OBJECT
public:
    TwoPartProgressBar(const QColor& first, const QColor& second, std::optional<QColor> secondBorder = {},
                       QWidget* parent = nullptr);
    QSize sizeHint() const override { return {200, 6}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor first_;
    QColor second_;
    std::optional<QColor> secondBorder_;
};

// A picture from a file, scaled to fit whole (or to fill and be cut, with `cover`), over a fill.
// No file shows a grey picture placeholder, a file that cannot be read a grey broken-picture icon.
class ImageView : public QWidget {
    Q_OBJECT
public:
    ImageView(const QString& path, bool cover, QWidget* parent = nullptr);
    void setPath(const QString& path);
    const QString& path() const { return path_; }
    bool hasImage() const { return !image_.isNull(); }
    const QImage& shownImage() const { return image_; }
    // True from setPath until its picture (or the broken-picture mark) is on screen.
    bool isLoading() const { return loading_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void decode();

    QString path_;
    QImage image_;
    bool cover_;
    bool loading_ = false;
    // The size the last decoding was asked for, and which decoding is the latest: an earlier
    // one's answer (another path, a smaller size) is dropped.
    QSize decodedFor_;
    int decoding_ = 0;
};

} // namespace oravel
