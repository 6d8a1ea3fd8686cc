#pragma once

#include <QString>

#include <functional>

namespace oravel {

// Adds the font files in `folder` (a resource folder such as ":/fonts") whose names match `pattern`
// to the application's fonts. True when there is at least one and each was taken; `refused` is told
// of every file that was not.
bool registerFontFiles(const QString& folder, const QString& pattern,
                       const std::function<void(const QString& file)>& refused = {});

} // namespace oravel
