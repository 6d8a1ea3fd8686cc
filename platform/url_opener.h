#pragma once

#include <QUrl>

namespace oravel {

// Opens an outside address (a web page, a "mailto:" link, a local folder or file) with the program
// the desktop chooses for it. Returns whether the desktop accepted it; callers that report nothing
// on failure may ignore the result.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool openUrl(const QUrl& url) = 0;
};

class DesktopUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
};

// The process-wide opener: the desktop's unless setUrlOpener installed another (not owned; nullptr
// restores the desktop's).
UrlOpener& urlOpener();
void setUrlOpener(UrlOpener* opener);

} // namespace oravel
