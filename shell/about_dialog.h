#pragma once

#include "ui/dialog_frame.h"

namespace oravel {

// The about dialog of the title bar: product name, edition, version, the protocol it is based on,
// the legal line and the links to the web site and its privacy page.
class AboutAppDialog : public DialogFrame {
    Q_OBJECT
public:
    explicit AboutAppDialog(QWidget* parent = nullptr);

    Button* websiteButton() const { return website_; }
    Button* privacyButton() const { return privacy_; }
    Button* closeButton() const { return close_; }

protected:
    void retranslate() override;

private:
    QLabel* edition_;
    QLabel* version_;
    QLabel* basedOn_;
    QLabel* legal_;
    Button* website_;
    Button* privacy_;
    Button* close_;
};

// The version the about dialog shows.
inline const QString kAppVersion = QStringLiteral("5.8.0");

} // namespace oravel
