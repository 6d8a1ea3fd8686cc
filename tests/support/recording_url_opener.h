#pragma once

#include "platform/url_opener.h"

#include <QUrl>

#include <vector>

namespace oravel {

// Remembers every address it was asked to open and answers `result`.
class RecordingUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override {
        opened.push_back(url);
        return result;
    }

    std::vector<QUrl> opened;
    bool result = true;
};

} // namespace oravel
