/*
 * Keeps preferences in a map; readValue and writeValue throw PreferenceError naming the key while
 * failReads or failWrites is set.
 */
#include "tests/support/in_memory_preference_store.h"

namespace oravel {

QVariant InMemoryPreferenceStore::readValue(const QString& key) const {
    if (failReads)
        throw PreferenceError("preference " + key.toStdString() + " cannot be read");
    return raw(key);
}

QVariant InMemoryPreferenceStore::raw(const QString& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? QVariant() : it->second;
}

void InMemoryPreferenceStore::writeValue(const QString& key, const QVariant& value) {
    if (failWrites)
        throw PreferenceError("preference " + key.toStdString() + " could not be written");
    // writeCount grows only when a write succeeds, so a failed write leaves it unchanged.
    values_[key] = value;
    ++writeCount;
}

} // namespace oravel
