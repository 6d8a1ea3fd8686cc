#include "tests/support/in_memory_preference_store.h"

namespace oravel {

QVariant InMemoryPreferenceStore::read(const QString& key) const {
    if (failReads)
        throw PreferenceError("preference " + key.toStdString() + " cannot be read");
    return raw(key);
}

QVariant InMemoryPreferenceStore::raw(const QString& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? QVariant() : it->second;
}

void InMemoryPreferenceStore::write(const QString& key, const QVariant& value) {
    if (failWrites)
        throw PreferenceError("preference " + key.toStdString() + " could not be written");
    values_[key] = value;
    ++writeCount;
}

std::optional<QString> InMemoryPreferenceStore::getString(const QString& key) const {
    return preferenceAsString(key, read(key));
}
std::optional<bool> InMemoryPreferenceStore::getBool(const QString& key) const {
    return preferenceAsBool(key, read(key));
}
std::optional<double> InMemoryPreferenceStore::getDouble(const QString& key) const {
    return preferenceAsDouble(key, read(key));
}
void InMemoryPreferenceStore::setString(const QString& key, const QString& value) {
    write(key, value);
}
void InMemoryPreferenceStore::setBool(const QString& key, bool value) {
    write(key, value);
}
void InMemoryPreferenceStore::setDouble(const QString& key, double value) {
    write(key, value);
}

} // namespace oravel
