#pragma once

#include "ui/navigator.h"

#include <QVariant>

#include <functional>

class QWidget;

// The navigation functions every screen uses. "Context-free" calls go to the application's
// navigator; the others to the navigator that holds the given screen.
namespace oravel {

// Closes the top route of the navigator holding `screen` (a screen's back arrow, a dialog's own
// button), handing `result` to whoever opened it.
void popRoute(const QWidget* screen, const QVariant& result = {});

// The context-free back: when a context-free notice is showing, closes that notice and nothing else;
// otherwise closes the top route when there is one below it. The close and cancel buttons of the
// title-bar dialogs use it.
void closeDialog();

// Context-free push of a page, unless the top route is already a page of the same class (a second
// click of the same button opens nothing more). Returns whether it was pushed.
bool pushPage(QWidget* page, RouteResultCallback onPopped = {});

// Push on the navigator holding `screen`, with no guard against doubles.
void pushPageFrom(const QWidget* screen, QWidget* page, RouteResultCallback onPopped = {});

// Replaces the top route of the navigator holding `screen` by `page`.
void replacePageFrom(const QWidget* screen, QWidget* page, RouteResultCallback onPopped = {});

// Shows a dialog or bottom sheet on the navigator holding `screen` (the application's when it holds
// none). A tap outside closes it unless options say otherwise.
void showDialogFrom(const QWidget* screen, QWidget* content, ModalOptions options = {},
                    RouteResultCallback onClosed = {});
void showBottomSheetFrom(const QWidget* screen, QWidget* content, ModalOptions options = {},
                         RouteResultCallback onClosed = {});

// The home screen, as a factory the root application registers (the capture flow returns to it
// without knowing the home screen).
void setHomeScreenRoute(std::function<QWidget*()> factory);
QWidget* homeScreenRoute();
// Removes every route of the application's navigator and shows a new home screen.
void clearToHome();

// Ends the process at once with exit code 0: no window is closed and no pending work awaited. Only
// the examination's pictures go first (they show a person's eyes), and the console is flushed so its
// last lines are not lost.
[[noreturn]] void exitApplication();

} // namespace oravel
