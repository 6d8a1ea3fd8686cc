#pragma once

#include <QString>

namespace oravel {

// Qt's own texts (the file dialog's "Look in", "File name", "Open", "Cancel"...) in the interface
// language, from the toolkit's translation catalogue of the machine (qtbase_<language>.qm in Qt's
// translations folder). `localeName` is the interface locale ("de", "pt_BR"); English, or a language
// the machine has no catalogue for, leaves Qt's texts English. Replaces the catalogue installed
// before, so a language change is followed at once by the next dialog Qt opens. True when a
// catalogue for the language is in use.
bool useQtTranslationsFor(const QString& localeName);

// The catalogue file useQtTranslationsFor loads for `localeName`, empty when the machine has none.
QString qtTranslationsFileFor(const QString& localeName);

} // namespace oravel
