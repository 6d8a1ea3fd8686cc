/*
 * Sends screen requests to a Navigator: the one that holds the screen, or else the application's.
 * Each function that is handed a page or content takes ownership of it and deletes it when there
 * is no navigator to pass it to. The home screen is a stored factory that clearToHome calls anew
 * each time.
 */
#include "ui/navigation.h"

#include "platform/examination_folder.h"
#include "ui/notices.h"

#include <cstdio>
#include <cstdlib>

namespace oravel {

namespace {

std::function<QWidget*()>& homeFactory() {
    static std::function<QWidget*()> factory;
    return factory;
}

Navigator* navigatorFor(const QWidget* screen) {
    // A screen that is null or inside no navigator falls back to the application's navigator.
    if (Navigator* navigator = Navigator::of(screen))
        return navigator;
    return Navigator::application();
}

} // namespace

void popRoute(const QWidget* screen, const QVariant& result) {
    if (Navigator* navigator = navigatorFor(screen))
        navigator->pop(result);
}

void closeDialog() {
    Navigator* navigator = Navigator::application();
    if (!navigator)
        return;
    // A showing notice counts as the top layer: closing it ends the call, even when routes lie
    // below.
    if (navigator->notices().closeContextFreeNotice())
        return;
    navigator->pop();
}

bool pushPage(QWidget* page, RouteResultCallback onPopped) {
    Navigator* navigator = Navigator::application();
    if (!navigator) {
        // The page is deleted here, so the caller never keeps it, and false tells the caller that
        // nothing was pushed.
        delete page;
        return false;
    }
    return navigator->pushUnlessTopIsSameKind(page, std::move(onPopped));
}

void pushPageFrom(const QWidget* screen, QWidget* page, RouteResultCallback onPopped) {
    if (Navigator* navigator = navigatorFor(screen))
        navigator->push(page, std::move(onPopped));
    else
        delete page;
}

void replacePageFrom(const QWidget* screen, QWidget* page, RouteResultCallback onPopped) {
    if (Navigator* navigator = navigatorFor(screen))
        navigator->replace(page, std::move(onPopped));
    else
        delete page;
}

void showDialogFrom(const QWidget* screen, QWidget* content, ModalOptions options,
                    RouteResultCallback onClosed) {
    if (Navigator* navigator = navigatorFor(screen))
        navigator->showDialog(content, options, std::move(onClosed));
    else
        delete content;
}

void showBottomSheetFrom(const QWidget* screen, QWidget* content, ModalOptions options,
                         RouteResultCallback onClosed) {
    if (Navigator* navigator = navigatorFor(screen))
        navigator->showBottomSheet(content, options, std::move(onClosed));
    else
        delete content;
}

void setHomeScreenRoute(std::function<QWidget*()> factory) {
    homeFactory() = std::move(factory);
}

QWidget* homeScreenRoute() {
    // With no factory registered this returns nullptr, and clearToHome then leaves the routes as
    // they are.
    return homeFactory() ? homeFactory()() : nullptr;
}

void clearToHome() {
    Navigator* navigator = Navigator::application();
    if (!navigator)
        return;
    if (QWidget* home = homeScreenRoute())
        navigator->clearAndShow(home);
}

void exitApplication() {
    removeExaminationPicturesFolder();
    // _Exit skips atexit handlers, static destructors and stream flushing, so stdout and stderr
    // are flushed by hand first.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

} // namespace oravel
