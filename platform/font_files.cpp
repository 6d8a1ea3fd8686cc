/*
 * Walks the files in `folder` that match `pattern`, hands each to Qt's font database, and counts
 * how many Qt accepted.
 */
#include "platform/font_files.h"

#include <QDirIterator>
#include <QFontDatabase>

namespace oravel {

bool registerFontFiles(const QString& folder, const QString& pattern,
                       const std::function<void(const QString& file)>& refused) {
    int found = 0;
    int taken = 0;
    QDirIterator it(folder, {pattern}, QDir::Files);
    while (it.hasNext()) {
        ++found;
        const QString file = it.next();
        if (QFontDatabase::addApplicationFont(file) >= 0)
            ++taken;
        else if (refused)
            refused(file);
    }
    // An empty folder gives false, and so does any refusal; for example, 3 found and 2 taken gives
    // false.
    return found > 0 && taken == found;
}

} // namespace oravel
