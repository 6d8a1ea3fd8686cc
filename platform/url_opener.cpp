/*
 * Holds one process-wide opener pointer. urlOpener returns it when one is set, and otherwise a
 * function-local desktop opener that passes the address to QDesktopServices.
 */
#include "platform/url_opener.h"

#include <QDesktopServices>

namespace oravel {

namespace {
UrlOpener* installedOpener = nullptr;
}

bool DesktopUrlOpener::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

UrlOpener& urlOpener() {
    if (installedOpener)
        return *installedOpener;
    static DesktopUrlOpener desktop;
    return desktop;
}

void setUrlOpener(UrlOpener* opener) { installedOpener = opener; }

} // namespace oravel
