/*
 * Gives typed reads and writes on PreferenceStore: a read fetches a raw QVariant through the
 * virtual readValue and converts it with strict helpers that throw PreferenceError naming the key,
 * while a write hands the value straight to writeValue. SettingsPreferenceStore implements both
 * with a fresh QSettings INI object per call, so a read sees the file as it is on disk and a write
 * is synced and checked at once. preferenceStore returns the store installed by
 * setPreferenceStore, or else a function-local default on the user's preferences.ini.
 */
#include "platform/preference_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace oravel {

namespace {

std::string text(const QString& s) {
    return s.toStdString();
}

QString defaultPreferencesPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("preferences.ini"));
}

// Not owned; an installed store must outlive its installation, and nullptr brings back the
// default.
PreferenceStore* installedStore = nullptr;

// QSettings' INI files keep every value as text, so a boolean or number comes back as a string;
// these conversions accept exactly what QSettings wrote and what a person would type.
std::optional<QString> preferenceAsString(const QString& key, const QVariant& value) {
    // An invalid value means the key is absent, which every typed read reports as nothing rather
    // than as an error.
    if (!value.isValid())
        return std::nullopt;
    // Only text passes here; a value held as a bool or number throws instead of being turned into
    // text.
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    throw PreferenceError("preference " + text(key) + " is not a text");
}

std::optional<bool> preferenceAsBool(const QString& key, const QVariant& value) {
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        // Trimmed and lowercased, so " TRUE " reads as true, while "1" or "yes" throw.
        const QString s = value.toString().trimmed().toLower();
        if (s == QLatin1String("true"))
            return true;
        if (s == QLatin1String("false"))
            return false;
    }
    throw PreferenceError("preference " + text(key) + " is not a boolean");
}

std::optional<double> preferenceAsDouble(const QString& key, const QVariant& value) {
    if (!value.isValid())
        return std::nullopt;
    // Whole numbers are accepted as well and widened to double.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
        value.typeId() == QMetaType::LongLong)
        return value.toDouble();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    throw PreferenceError("preference " + text(key) + " is not a number");
}

} // namespace

std::optional<QString> PreferenceStore::getString(const QString& key) const {
    return preferenceAsString(key, readValue(key));
}
std::optional<bool> PreferenceStore::getBool(const QString& key) const {
    return preferenceAsBool(key, readValue(key));
}
std::optional<double> PreferenceStore::getDouble(const QString& key) const {
    return preferenceAsDouble(key, readValue(key));
}
void PreferenceStore::setString(const QString& key, const QString& value) {
    writeValue(key, value);
}
void PreferenceStore::setBool(const QString& key, bool value) {
    writeValue(key, value);
}
void PreferenceStore::setDouble(const QString& key, double value) {
    writeValue(key, value);
}

SettingsPreferenceStore::SettingsPreferenceStore() : SettingsPreferenceStore(defaultPreferencesPath()) {}

SettingsPreferenceStore::SettingsPreferenceStore(QString filePath) : filePath_(std::move(filePath)) {}

QVariant SettingsPreferenceStore::readValue(const QString& key) const {
    QSettings settings(filePath_, QSettings::IniFormat);
    // A missing file reads as NoError with absent keys; a file that cannot be accessed or parsed
    // throws rather than reading as empty.
    if (settings.status() != QSettings::NoError)
        throw PreferenceError("preferences file " + text(filePath_) + " cannot be read");
    return settings.value(key);
}

void SettingsPreferenceStore::writeValue(const QString& key, const QVariant& value) {
    // QSettings creates the folder itself but reports a failed write only through status() after sync.
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSettings settings(filePath_, QSettings::IniFormat);
    settings.setValue(key, value);
    // Syncing now lets the failure be reported here instead of surfacing only when settings is
    // destroyed.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw PreferenceError("preference " + text(key) + " could not be written to " + text(filePath_));
}

PreferenceStore& preferenceStore() {
    if (installedStore)
        return *installedStore;
    // Built on the first call that finds no installed store, so a process that always has one
    // installed never touches the user's file.
    static SettingsPreferenceStore userStore;
    return userStore;
}

void setPreferenceStore(PreferenceStore* store) {
    installedStore = store;
}

} // namespace oravel
