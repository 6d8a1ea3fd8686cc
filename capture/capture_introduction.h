#pragma once

#include "ui/localizations.h"

#include <functional>
#include <utility>
#include <vector>

class QLabel;

namespace oravel {

class RoundedActionButton;

// What a right-eye review without a picture shows: the tips for a good eye photograph and the
// button that starts the capture (the review's startRightEyeCapture).
class CaptureIntroduction : public LocalizedWidget {
    Q_OBJECT
public:
    explicit CaptureIntroduction(std::function<void()> startRightEyeCapture, QWidget* parent = nullptr);

    RoundedActionButton* startButton() const { return start_; }

protected:
    void retranslate() override;

private:
    using Text = QString (l10n::AppLocalizations::*)() const;
    QLabel* addText(QLabel* label, Text text);

    RoundedActionButton* start_;
    std::vector<std::pair<QLabel*, Text>> texts_;
};

} // namespace oravel
