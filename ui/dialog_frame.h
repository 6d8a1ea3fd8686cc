#pragma once

#include "ui/icons.h"
#include "ui/localizations.h"
#include "ui/widgets.h"

class QHBoxLayout;
class QScrollArea;

namespace oravel {

// The box of a standard dialog: #1D1E33, rounded, with a title row (icon and text), a scrolling
// content area and a row of actions at the bottom right. Dialog screens derive from it, fill in
// content and actions in their constructor and set their texts in retranslate().
class DialogFrame : public LocalizedWidget {
    Q_OBJECT
public:
    explicit DialogFrame(QWidget* parent = nullptr);

    // The title row; no icon when glyph is 0.
    void setTitle(icons::Glyph glyph, const QColor& iconColor, const QString& text, int iconPx = 24);
    // Puts the title icon on a rounded badge of `color` (a warning title).
    void setTitleBadge(const QColor& color);
    void setTitleStyle(const theme::TextStyle& style);
    void setTitleText(const QString& text);
    QString titleText() const;

    // The content, `width` pixels wide (the dialog narrows it when the window is smaller); it scrolls
    // when it is taller than the room left. With `scroll` false the content is given the room as is
    // (a content that scrolls parts of itself, like tab pages).
    void setContent(QWidget* content, int width, bool scroll = true);
    QWidget* content() const { return content_; }

    // An action button at the bottom right, in the order added.
    Button* addAction(const QString& text, const ButtonStyle& style);

    void setBoxStyle(const BoxStyle& style);
    // Margins inside the box (24 on every side unless changed).
    void setPadding(const QMargins& padding);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height the whole dialog needs at `width`, wrapped texts included, at most maximumHeight().
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BoxStyle box_;
    QMargins padding_{24, 24, 24, 24};
    int contentWidth_ = 0;
    bool scroll_ = true;
    QWidget* titleRow_ = nullptr;
    IconLabel* titleIcon_ = nullptr;
    QLabel* title_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* actionsRow_ = nullptr;
    QHBoxLayout* actions_ = nullptr;
};

// Text button and filled button in the look of the dialogs' actions.
ButtonStyle dialogTextActionStyle();
ButtonStyle dialogFilledActionStyle();

} // namespace oravel
