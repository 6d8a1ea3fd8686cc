#pragma once

#include "ui/icons.h"
#include "ui/localizations.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace oravel {

class Button;

// The top bar of a page: transparent and flat, 56 px, a white back arrow at the leading edge and the
// title centred in white, 20 px bold. The arrow closes the page (popRoute) unless the page connects
// backPressed to something else with setBackClosesPage(false).
class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(const QString& title = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    Button* backButton() const { return back_; }
    // An icon button at the trailing edge, after those added before; `tooltip` also names it for
    // screen readers.
    Button* addAction(icons::Glyph glyph, const QString& tooltip);
    // The same with a fixed tooltip and a name that follows the interface language.
    Button* addAction(icons::Glyph glyph, const QString& tooltip, ControlNameMessage name);
    void setBackClosesPage(bool closes) { backClosesPage_ = closes; }

signals:
    void backPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Button* back_;
    QLabel* title_;
    QWidget* actionsBox_ = nullptr;
    QHBoxLayout* actions_;
    bool backClosesPage_ = true;
};

} // namespace oravel
