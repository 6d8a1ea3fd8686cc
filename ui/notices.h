#pragma once

#include "ui/theme.h"

#include <QColor>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QVariantAnimation;
class QWidget;

namespace oravel {

class Navigator;
class NoticeWidget;

// The notice with a title and a message, shown without a screen (the language change, the saved
// camera settings). closeDialog closes it before anything else.
struct ContextFreeNotice {
    QString title;
    QString message;
    QColor background = theme::surface;
    QColor textColor = theme::black;
    int durationMs = 3000;
    QMargins margin{10, 0, 10, theme::noticeBottomMargin}; // from the edges of the area below the title bar
    int radius = theme::contextFreeNoticeRadius;
    int padding = 16;
};

// The button at the end of a page notice ("OPEN"); pressing it also dismisses the notice.
struct NoticeAction {
    QString label;
    std::function<void()> onPressed;
};

// The one-line notice of a screen, with an optional action. Colours and durations are the caller's:
// red theme::noticeError for errors (4 s), green theme::noticeSuccess for success (2 to 5 s), orange
// theme::noticeNotDone for things that did not happen (4 s), blue theme::noticePrompt for a prompt
// (2 s). durationMs 0 keeps the notice until it is swiped away or its action pressed.
struct PageNotice {
    QString text;
    std::optional<QColor> background; // the theme's surface when absent
    QColor textColor = theme::white;
    int durationMs = 4000;
    std::optional<NoticeAction> action;
    QString title = {}; // a bold line above the text, when not empty
    // It tells of a step that goes on on the next page (an import whose pictures the next page
    // shows): a page opened over its page takes it over instead of sending it away.
    bool staysOverNextPage = false;
};

// The notices floating at the bottom of a navigator's area. Each kind shows one notice at a time;
// one shown while another of its kind is up waits until that one has gone, except that a notice
// waiting for the user (no duration) makes way at once, so that it never holds later ones back. Every notice
// slides in, stays for its duration, can be swiped away sideways or downwards or clicked away, and
// slides out.
//
// While a notice is up, the navigator lays its routes out above it, so that no control lies under it
// (a page's scroll areas get shorter). A page notice belongs to the page it was shown over: it goes
// as soon as another page is opened over its page or its page is closed. Only when the whole stack is
// replaced (an examination ends on the home screen), or when it stays over the next page and a page
// is opened over its own, does it stay, over the new page.
class NoticeHost : public QObject {
    Q_OBJECT
public:
    explicit NoticeHost(Navigator* navigator);
    ~NoticeHost() override;

    void showContextFree(const ContextFreeNotice& notice);
    void showPageNotice(const PageNotice& notice);

    // A context-free notice is up and not yet leaving.
    bool isContextFreeNoticeShowing() const;
    // Sends the showing context-free notice away; false when none was showing.
    bool closeContextFreeNotice();
    // Sends the showing page notice away (a waiting one then follows).
    void hideCurrentPageNotice();
    // A page notice is up and not yet leaving.
    bool isPageNoticeShowing() const;
    // Drops the waiting page notices and sends the showing one away.
    void clearPageNotices();

    // The widgets of the notices on screen (tests look at them), or nullptr.
    NoticeWidget* contextFreeNoticeWidget() const;
    NoticeWidget* pageNoticeWidget() const;

    // Used by the navigator: keep the notices above the routes and in place.
    void raiseNotices();
    void layoutNotices();
    void setNoticesVisible(bool visible);

    // The height at the bottom of the navigator's area that the notices take from the routes (0
    // without one).
    int reservedBottomSpace() const { return reserved_; }

private:
    struct Lane;
    void showNext(Lane& lane);
    // After a change of the navigator's stack: the page notice goes with its page.
    void followRoutes();
    // Tells the navigator how much of its area the notices now take.
    void keepRoutesClear();
    // A notice going away with the focus on its action hands the focus back to where it was before,
    // or to the top route's first control.
    void giveBackFocus(const NoticeWidget* leaving);
    // Shows the lane's next notice, or asks a current one that waits for the user to make way.
    void showOrMakeWay(Lane& lane);

    Navigator* navigator_;
    std::unique_ptr<Lane> contextFree_;
    std::unique_ptr<Lane> page_;
    QPointer<QWidget> pageNoticeOwner_;
    std::vector<QPointer<QWidget>> knownRoutes_; // the stack as it was at the last change
    QPointer<QWidget> focusBeforeNotice_;
    int reserved_ = 0;
};

// One notice on screen.
class NoticeWidget : public QWidget {
    Q_OBJECT
public:
    NoticeWidget(const ContextFreeNotice& notice, QWidget* parent);
    NoticeWidget(const PageNotice& notice, QWidget* parent);

    bool isLeaving() const { return leaving_; }
    // It has no duration: it stays until swiped away or its action is pressed.
    bool staysUntilDismissed() const { return staysUntilDismissed_; }
    const QMargins& margin() const { return margin_; }
    QString titleText() const;
    QString messageText() const;
    const QColor& background() const { return background_; }
    // Pressing the action (tests); does nothing without one.
    void triggerAction();

    // Slides out (sideways when swiped) and is deleted; `gone` is emitted first.
    void dismiss(int direction = 0);
    void place();

signals:
    void gone();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void build(const QString& title, const QString& message, const theme::TextStyle& titleStyle,
               const theme::TextStyle& messageStyle, int padding, const std::optional<NoticeAction>& action);
    void start(int durationMs);
    void animate(double to, std::function<void()> then);

    QColor background_;
    int radius_ = 8;
    QMargins margin_;
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
    QString messageText_;
    std::optional<NoticeAction> action_;
    double shown_ = 0.0; // 0 below the edge, 1 in place
    QPointF drag_;       // swipe offset
    QPointF pressPos_;
    bool pressed_ = false;
    bool leaving_ = false;
    bool staysUntilDismissed_ = false;
    QVariantAnimation* animation_ = nullptr;
};

// The context-free notice on the application's navigator.
void showContextFreeNotice(const ContextFreeNotice& notice);
// A page notice on the navigator that holds `screen` (the application's when it holds none).
void showPageNotice(const QWidget* screen, const PageNotice& notice);

} // namespace oravel
