#pragma once

#include "platform/preference_store.h"

#include <map>

namespace oravel {

// Preferences in memory: values can be planted with any type, and reads or writes can be made to
// fail. Reads judge a planted value as the user's settings file would.
class InMemoryPreferenceStore : public PreferenceStore {
public:
    void setRaw(const QString& key, const QVariant& value) { values_[key] = value; }
    bool contains(const QString& key) const { return values_.count(key) != 0; }
    QVariant raw(const QString& key) const;
    void clear() { values_.clear(); }

    bool failReads = false;
    bool failWrites = false;
    int writeCount = 0;

protected:
    QVariant readValue(const QString& key) const override;
    void writeValue(const QString& key, const QVariant& value) override;

private:
    std::map<QString, QVariant> values_;
};

} // namespace oravel
