#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

class QVariantAnimation;

namespace oravel {

class NoticeHost;
class RouteTransition;

// What a route hands back when it closes (a dialog's choice); an invalid QVariant when it was closed
// without one (back, a tap outside, cleared from the stack).
using RouteResultCallback = std::function<void(const QVariant& result)>;

// A page that acts once it has been popped (closed from the top by back or popRoute), but not when
// it is replaced or cleared away: the right-eye review ends the process then.
class PopGuardedPage {
public:
    virtual ~PopGuardedPage() = default;
    virtual void afterPopped() = 0;
};

enum class RouteKind {
    page,        // fills the navigator; the page below is hidden once the transition is over
    dialog,      // centred over a dimming barrier; the routes below stay visible
    bottomSheet, // along the bottom edge over a dimming barrier
};

struct ModalOptions {
    // A tap on the barrier (outside the content) closes the route; Esc too.
    bool barrierDismissible = true;
    // The tallest a bottom sheet gets, as a part of the area's height.
    double sheetMaxHeightFraction = 9.0 / 16.0;
};

// The stack of routes below the title bar: pages, dialogs and bottom sheets, drawn inside the
// window. Every screen lives on it. The navigator owns the widgets given to it and deletes them when
// their route leaves the stack.
//
// Changes take effect at once (depth(), topRoute() and the callbacks see the new stack right away);
// only the picture follows over the transition (300 ms for pages, 150 ms for dialogs and sheets),
// during which input to the routes is held back. A change that comes during a transition finishes
// that transition first.
//
// The application has one navigator for context-free calls (Navigator::application()); a screen
// finds the navigator it lives in with Navigator::of(this).
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator that holds `widget`, or nullptr.
    static Navigator* of(const QWidget* widget);
    // The navigator of context-free navigation (set by the root application).
    static Navigator* application();
    static void setApplication(Navigator* navigator);

    // --- pages ---
    // Opens `page` on top. `onPopped` runs when the page leaves the stack, with its result.
    void push(QWidget* page, RouteResultCallback onPopped = {});
    // The context-free push: like push, unless the top route is already a page of the same class,
    // in which case `page` is deleted and false returned (a double click opens one page).
    bool pushUnlessTopIsSameKind(QWidget* page, RouteResultCallback onPopped = {});
    // Puts `page` in place of the top route (whose callback runs with no result).
    void replace(QWidget* page, RouteResultCallback onPopped = {});
    // Removes every route (their callbacks run with no result) and shows `page` alone.
    void clearAndShow(QWidget* page);

    // --- dialogs and bottom sheets ---
    // `content` draws its own box; the navigator places it (centred, or along the bottom for a sheet,
    // at most as large as the area allows, less a margin) over a barrier that dims the area below
    // the title bar only. `onClosed` runs with the result when the route leaves the stack.
    void showDialog(QWidget* content, ModalOptions options = {}, RouteResultCallback onClosed = {});
    void showBottomSheet(QWidget* content, ModalOptions options = {}, RouteResultCallback onClosed = {});

    // --- closing ---
    // Closes the top route with `result`. The last route is never closed (false then).
    bool pop(const QVariant& result = {});
    // Closes the route that holds `widget` (a route widget or anything inside one), wherever it is
    // on the stack; false when it holds none.
    bool removeRouteOf(const QWidget* widget, const QVariant& result = {});
    // Esc: closes the top route unless it is the last one, a modal route that is not dismissible or
    // a page that ignores back (setIgnoresBack).
    bool handleBack();
    // A page with no way back: Esc leaves it where it is while it is on top. Only its own controls
    // (or a pop by the program) take it away.
    static void setIgnoresBack(QWidget* page);

    // --- looking at the stack ---
    int depth() const { return int(routes_.size()); }
    // The widget given for the route at `index` (0 = bottom), or nullptr.
    QWidget* routeAt(int index) const;
    QWidget* topRoute() const { return routeAt(depth() - 1); }
    RouteKind topKind() const;
    // The topmost page (below any dialogs).
    QWidget* currentPage() const;
    template <typename T> T* topRouteAs() const { return qobject_cast<T*>(topRoute()); }
    bool isTransitioning() const;
    // Finishes a running transition at once (tests, screenshots).
    void finishTransition();

    // The notices floating at the bottom of this navigator's area.
    NoticeHost& notices() const { return *notices_; }

    // The height at the bottom of the area that the notices take: the routes are laid out above it,
    // so that a notice never lies over a control (the notices set it; 0 without one).
    void setCoveredAtBottom(int px);

    // Transition lengths; 0 switches them off.
    void setTransitionDurations(int pageMs, int modalMs);

    // --- keyboard focus ---
    // The control that gets the focus when `route` is shown (a field to type into, a dialog's default
    // action). Without one, the route's first control in tab order gets it, leaving out the controls
    // of a top bar (see setSkippedByInitialFocus). A route that gives the focus to one of its own
    // widgets while it is being shown keeps that.
    static void setInitialFocus(QWidget* route, QWidget* control);
    // Leaves the controls inside `bar` (a page's back arrow) to Tab alone when a route opens.
    static void setSkippedByInitialFocus(QWidget* bar);
    // The controls of `route` that Tab moves through, in tab order.
    static QList<QWidget*> focusableControls(const QWidget* route);
    // Gives the focus to what `route` wants focused first; unless `anew`, a route that already holds
    // the focus keeps it where it is.
    static void focusInitialControl(QWidget* route, bool anew = false);
    // The control set by setInitialFocus has become pressable (a camera that opened after its
    // screen): it takes the focus where the route's start gave it to another control for want of
    // it and the focus has stayed there since.
    static void initialControlEnabled(QWidget* route);

signals:
    // After every change of the stack (the new stack is in place).
    void routesChanged();
    // The picture of the last change has settled.
    void transitionFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The control that gets the focus, other than by a mouse press (which must not move what it
    // presses on), is scrolled into view.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Route;

    // Takes `removeCount` routes off the top, puts the new one on and shows it coming in; the
    // callbacks of the removed routes run last, with no result.
    void swapIn(int removeCount, RouteKind kind, QWidget* widget, ModalOptions options,
                RouteResultCallback onPopped);
    void closeRouteAt(int index, const QVariant& result, bool animate);
    void layoutRoute(Route& route);
    void updateVisibility();
    void restack();
    QPixmap snapshot();
    void startTransition(const QPixmap& base, const QPixmap& moving, bool entering, bool page);
    int indexOfRouteHolding(const QWidget* widget) const;
    // While a dialog or sheet is on top, the focus does not stay on the routes beneath it.
    void keepFocusInTopRoute(QWidget* now);

    std::vector<std::unique_ptr<Route>> routes_;
    RouteTransition* transition_;
    NoticeHost* notices_;
    int pageMs_;
    int modalMs_;
    int coveredAtBottom_ = 0;
    bool revealedFocus_ = false; // a control was scrolled into view since this was last cleared
};

} // namespace oravel
