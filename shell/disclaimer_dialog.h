#pragma once

#include "ui/dialog_frame.h"

#include <functional>

namespace oravel {

class PreferenceStore;

// The research disclaimer: what the program is and is not, with one button that records the
// acceptance in `disclaimer_shown`. A tap outside does not close it.
class DisclaimerDialog : public DialogFrame {
    Q_OBJECT
public:
    // `preferences` receives the acceptance and must outlive the dialog.
    explicit DisclaimerDialog(PreferenceStore& preferences, QWidget* parent = nullptr);

    Button* acceptButton() const { return accept_; }

    // The button: stores the acceptance, then closes the dialog.
    void acceptDisclaimer();

protected:
    void retranslate() override;

private:
    PreferenceStore& preferences_;
    QLabel* researchOnly_;
    std::vector<QLabel*> points_;
    QLabel* acknowledge_;
    Button* accept_;
};

// The preference that records the acceptance.
inline const QString kDisclaimerShownKey = QStringLiteral("disclaimer_shown");

} // namespace oravel
