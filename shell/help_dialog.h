#pragma once

#include "ui/dialog_frame.h"

#include <vector>

class QStackedWidget;

namespace oravel {

class TabRow;

// The help dialog of the title bar: a user guide in four tabs (quick start, features, shortcuts,
// troubleshooting), a mail link to support and a close button. Opens on the first tab.
class HelpDialog : public DialogFrame {
    Q_OBJECT
public:
    explicit HelpDialog(QWidget* parent = nullptr);

    TabRow* tabs() const { return tabs_; }
    QStackedWidget* pages() const { return pages_; }
    Button* contactSupportButton() const { return contact_; }
    Button* closeButton() const { return close_; }

protected:
    void retranslate() override;

private:
    TabRow* tabs_;
    QStackedWidget* pages_;
    Button* contact_;
    Button* close_;
    // Every text of the pages with the way to read it from the catalogue.
    std::vector<std::pair<QLabel*, QString (*)(const l10n::AppLocalizations&)>> texts_;
};

// Opens the support mail, the web site and its privacy page with the URL opener (not awaited; a
// failure reports nothing).
void emailSupport();
void openWebsite();
void openPrivacyPolicy();

} // namespace oravel
