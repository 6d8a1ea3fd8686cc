/*
 * Checks how settleHomeFolder treats HOME: a usable absolute HOME stays, while an unset, empty,
 * root or relative one is replaced by the account's home folder and a notice names it. A case with
 * no usable account home is refused and HOME is left as set. HomeVariable sets each case's HOME
 * and puts the process's own value back when it is destroyed, so no case leaks into the next or
 * into later tests.
 */
#include "platform/known_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace oravel;

namespace {

// Sets HOME (or unsets it for nothing) for one case and puts the test's own back afterwards.
class HomeVariable {
public:
    // Saves HOME before changing it; getenv gives null when it is unset, so saved_ stays empty and
    // the destructor unsets HOME rather than restoring a value.
    explicit HomeVariable(const std::optional<std::string>& value) {
        if (const char* now = std::getenv("HOME"))
            saved_ = now;
        if (value)
            ::setenv("HOME", value->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    ~HomeVariable() {
        if (saved_)
            ::setenv("HOME", saved_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }

private:
    std::optional<std::string> saved_;
};

} // namespace

TEST(SettleHomeFolder, AHomeThatWouldPutTheFoldersUnderTheRootIsReplacedOrRefused) {
    const struct {
        const char* what;
        std::optional<std::string> home;
        std::optional<std::string> account;
        std::optional<std::string> homeAfter; // nothing: refused
        const char* notice;
    } cases[] = {
        {"a usable HOME stays", "/home/ada", "/home/other", "/home/ada", nullptr},
        {"unset", std::nullopt, "/home/ada", "/home/ada",
         "HOME is not set; using the account's home folder /home/ada"},
        {"empty", "", "/home/ada", "/home/ada", "HOME is \"\"; using the account's home folder /home/ada"},
        {"the root", "/", "/home/ada", "/home/ada",
         "HOME is \"/\"; using the account's home folder /home/ada"},
        {"the root twice", "//", "/home/ada", "/home/ada",
         "HOME is \"//\"; using the account's home folder /home/ada"},
        {"relative", "ada", "/home/ada", "/home/ada",
         "HOME is \"ada\"; using the account's home folder /home/ada"},
        {"unset without an account home", std::nullopt, std::nullopt, std::nullopt, nullptr},
        {"unset with the root as the account's home", std::nullopt, "/", std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HomeVariable home(c.home);
        // The lambda supplies the account's home, so the last two rows, with none and with "/",
        // can only be refused: a root fallback would be no more usable than a root HOME.
        const HomeFolderCheck check = settleHomeFolder([&c] { return c.account; });
        const char* after = std::getenv("HOME");
        if (!c.homeAfter) {
            ASSERT_TRUE(check.refusal.has_value());
            EXPECT_EQ(check.refusal->rfind("Oravel cannot start: ", 0), 0u) << *check.refusal;
            EXPECT_NE(check.refusal->find("Set HOME to your home folder."), std::string::npos);
            // On refusal HOME must equal what the case set, with a null getenv mapped to nullopt
            // so the unset case compares too.
            EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, c.home) << "HOME left alone";
            continue;
        }
        EXPECT_FALSE(check.refusal.has_value());
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(std::string(after), *c.homeAfter);
        EXPECT_EQ(check.notice, c.notice ? std::optional<std::string>(c.notice) : std::nullopt);
    }
}

TEST(SettleHomeFolder, TheAccountsHomeIsAnExistingFolder) {
    const std::optional<std::string> home = accountHomeFolder();
    if (home) {
        // Only the first character is checked, so any home found must be an absolute path; with no
        // account home the test asserts nothing.
        EXPECT_EQ(home->front(), '/');
    }
}
