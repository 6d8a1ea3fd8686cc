#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace oravel {

// A read or write of the preference store that did not work; what() says which key and why.
class PreferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's store of small user preferences (language, disclaimer seen, camera settings).
// Reads give nothing for an absent key and throw PreferenceError when the stored value is not of the
// asked type; writes throw PreferenceError when the value could not be stored durably. A store keeps
// values; the typed reads judge every store's values alike: nothing for an absent (invalid) value,
// the value when it has the type or is text a person would type for it ("true", " 2.5"), else
// PreferenceError naming the key.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;

    void setString(const QString& key, const QString& value);
    void setBool(const QString& key, bool value);
    void setDouble(const QString& key, double value);

protected:
    // The value stored under key, invalid when there is none; throws PreferenceError when the store
    // cannot be read.
    virtual QVariant readValue(const QString& key) const = 0;
    // Throws PreferenceError when the value could not be stored durably.
    virtual void writeValue(const QString& key, const QVariant& value) = 0;
};

// Preferences in a QSettings file. Each call opens the file anew, so two stores on the same file (a
// restarted application in a test) see each other's writes.
class SettingsPreferenceStore : public PreferenceStore {
public:
    // The user's preference file of this application ("preferences.ini" in the application's config
    // folder, which QStandardPaths' test mode redirects).
    SettingsPreferenceStore();
    explicit SettingsPreferenceStore(QString filePath);

    const QString& filePath() const { return filePath_; }

protected:
    QVariant readValue(const QString& key) const override;
    void writeValue(const QString& key, const QVariant& value) override;

private:
    QString filePath_;
};

// The process-wide store that screens use: the user's settings file unless setPreferenceStore
// installed another (a test's stand-in). The store is not owned; nullptr restores the default.
PreferenceStore& preferenceStore();
void setPreferenceStore(PreferenceStore* store);

} // namespace oravel
