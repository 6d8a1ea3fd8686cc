#pragma once

#include "engine/person.h"
#include "ui/localizations.h"

class QLabel;

namespace oravel {

class Button;
class PreferenceStore;

// The hub of the program: starts an examination, opens the history and shows the research
// disclaimer, which comes up by itself after the first frame until it has been accepted once.
class HomeScreen : public LocalizedWidget {
    Q_OBJECT
public:
    explicit HomeScreen(QWidget* parent = nullptr);

    Button* startButton() const { return start_; }
    Button* historyButton() const { return history_; }
    Button* disclaimerLink() const { return disclaimerLink_; }

    // Shows the disclaimer when `disclaimer_shown` is not true (an unreadable preference shows none).
    void checkDisclaimerOnStart();
    // Shows the disclaimer over this screen; its acceptance goes to `preferences` (the process-wide
    // store when null).
    void showDisclaimerDialog(PreferenceStore* preferences = nullptr);
    // The start button: clears the examination in progress and opens the person form.
    void beginNewScan();
    // The history button.
    void openScanHistory();
    void viewDisclaimer();

    // The person form's callback.
    static void onPersonEntered(const Person& person);

protected:
    void retranslate() override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool firstFrameSeen_ = false;
    QLabel* title_;
    QLabel* chip_;
    Button* start_;
    Button* history_;
    Button* disclaimerLink_;
};

// A new person form whose submit goes to HomeScreen::onPersonEntered.
QWidget* personFormRoute();

} // namespace oravel
