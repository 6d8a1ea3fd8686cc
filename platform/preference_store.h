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
// asked type; writes throw PreferenceError when the value could not be stored durably.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual std::optional<bool> getBool(const QString& key) const = 0;
    virtual std::optional<double> getDouble(const QString& key) const = 0;

    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void setBool(const QString& key, bool value) = 0;
    virtual void setDouble(const QString& key, double value) = 0;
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

    std::optional<QString> getString(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<double> getDouble(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void setBool(const QString& key, bool value) override;
    void setDouble(const QString& key, double value) override;

private:
    QVariant read(const QString& key) const;
    void write(const QString& key, const QVariant& value);

    QString filePath_;
};

// A stored value read as the asked type: nothing for an invalid (absent) value, the value when it has
// the type or is text a person would type for it ("true", " 2.5"), else PreferenceError naming `key`.
// Every store reads through these, so a value planted in any form is judged the same way.
std::optional<QString> preferenceAsString(const QString& key, const QVariant& value);
std::optional<bool> preferenceAsBool(const QString& key, const QVariant& value);
std::optional<double> preferenceAsDouble(const QString& key, const QVariant& value);

// The process-wide store that screens use: the user's settings file unless setPreferenceStore
// installed another (a test's stand-in). The store is not owned; nullptr restores the default.
PreferenceStore& preferenceStore();
void setPreferenceStore(PreferenceStore* store);

} // namespace oravel
