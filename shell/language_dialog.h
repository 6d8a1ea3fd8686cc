#pragma once

#include "shell/language_controller.h"
#include "ui/hover.h"

#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

class QLabel;

namespace oravel {

class IconLabel;

// One language of the dialog: flag, native name over the English name, a check when selected.
class LanguageListTile : public TapArea {
    Q_OBJECT
public:
    LanguageListTile(const LanguageOption& option, QWidget* parent = nullptr);

    const LanguageOption& option() const { return option_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LanguageOption option_;
    bool selected_ = false;
    QLabel* nativeName_;
    IconLabel* check_;
};

// The language dialog of the title bar: the eight languages with their flags. Picking one closes
// the dialog, and 100 ms later switches the interface language; 200 ms after that the window title
// and the cyan notice follow, in the chosen language.
class LanguageDialog : public QWidget {
    Q_OBJECT
public:
    explicit LanguageDialog(QWidget* parent = nullptr);

    // The language code marked as selected.
    const std::string& selectedCode() const { return selectedCode_; }
    const std::vector<LanguageListTile*>& tiles() const { return tiles_; }
    QWidget* closeButton() const { return close_; }

    void onLanguageSelected(const LanguageOption& option);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<LanguageController> controller_;
    std::string selectedCode_;
    std::vector<LanguageListTile*> tiles_;
    QWidget* list_;
    QWidget* close_;
};

// The second half of a selection, after the dialog has gone: changes the language, waits 200 ms,
// sets the window title of `window` and shows the notice.
void applyLanguageChange(QPointer<LanguageController> controller, const LanguageOption& option,
                         const std::string& code, QPointer<QWidget> window);

} // namespace oravel
