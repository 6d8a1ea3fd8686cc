/*
 * Exercises SettingsPreferenceStore and the in-memory test store. Values written by one store are
 * read back by a second on the same file. A value of the wrong kind, or a write that cannot be
 * stored, raises PreferenceError. setPreferenceStore installs the store that preferenceStore()
 * hands out.
 */
#include "platform/preference_store.h"
#include "tests/support/in_memory_preference_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace oravel;

namespace {

TEST(PreferenceStoreTest, SettingsFileKeepsTextsBooleansAndNumbersAcrossStores) {
    QTemporaryDir folder;
    // The sub folder is never made here, so the values can only reach the reader if writing
    // creates it.
    const QString path = folder.filePath(QStringLiteral("sub/preferences.ini"));
    SettingsPreferenceStore writer(path);
    EXPECT_FALSE(writer.getString(QStringLiteral("selected_language")).has_value());
    writer.setString(QStringLiteral("selected_language"), QStringLiteral("pt_BR"));
    writer.setBool(QStringLiteral("disclaimer_shown"), true);
    writer.setDouble(QStringLiteral("zoom"), 2.25);

    // A second store on the same path must see what the first wrote, so values have to reach the
    // file, not just the writer's memory.
    SettingsPreferenceStore reader(path);
    EXPECT_EQ(reader.getString(QStringLiteral("selected_language")),
              std::optional<QString>(QStringLiteral("pt_BR")));
    EXPECT_EQ(reader.getBool(QStringLiteral("disclaimer_shown")), std::optional<bool>(true));
    EXPECT_EQ(reader.getDouble(QStringLiteral("zoom")), std::optional<double>(2.25));
}

TEST(PreferenceStoreTest, AValueOfAnotherKindIsAnError) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each value is written by hand so that it does not parse as the kind its key is read as.
    file.write("[General]\ndisclaimer_shown=sometimes\nselected_language=de, fr\nzoom=big\n");
    file.close();
    SettingsPreferenceStore store(path);
    EXPECT_THROW(store.getBool(QStringLiteral("disclaimer_shown")), PreferenceError);
    EXPECT_THROW(store.getString(QStringLiteral("selected_language")), PreferenceError); // a list, not a text
    EXPECT_THROW(store.getDouble(QStringLiteral("zoom")), PreferenceError);

    InMemoryPreferenceStore memory;
    memory.setRaw(QStringLiteral("selected_language"), 3);
    EXPECT_THROW(memory.getString(QStringLiteral("selected_language")), PreferenceError);
}

TEST(PreferenceStoreTest, AWriteThatCannotBeStoredIsAnError) {
    QTemporaryDir folder;
    // The file's place is taken by a folder.
    const QString path = folder.filePath(QStringLiteral("preferences.ini"));
    ASSERT_TRUE(QDir().mkpath(path));
    SettingsPreferenceStore store(path);
    EXPECT_THROW(store.setBool(QStringLiteral("disclaimer_shown"), true), PreferenceError);

    InMemoryPreferenceStore memory;
    memory.failWrites = true;
    EXPECT_THROW(memory.setString(QStringLiteral("k"), QStringLiteral("v")), PreferenceError);
    // A failed write must leave no value behind.
    EXPECT_FALSE(memory.contains(QStringLiteral("k")));
    memory.failReads = true;
    EXPECT_THROW(memory.getBool(QStringLiteral("k")), PreferenceError);
}

TEST(PreferenceStoreTest, TheInstalledStoreIsTheOneScreensGet) {
    InMemoryPreferenceStore memory;
    setPreferenceStore(&memory);
    EXPECT_EQ(&preferenceStore(), &memory);
    // Passing null removes the installed store, and preferenceStore() then hands out some other
    // store, never the removed one.
    setPreferenceStore(nullptr);
    EXPECT_NE(&preferenceStore(), &memory);
}

} // namespace
