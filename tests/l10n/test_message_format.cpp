/*
 * Tests fillPlaceholders: positional {0} and {1} are replaced from the argument list, and {email}
 * and {domain} are filled without arguments.
 */
#include "l10n/message_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace oravel::l10n {
namespace {

// Each placeholder is replaced once, and inserted arguments are not scanned again. A placeholder
// without an argument, a stray brace and an empty template are left as they are, and in "{{0}}"
// only the inner placeholder is replaced, giving "{z}".
TEST(FillPlaceholders, ReplacesEachPlaceholderOnceFromLeftToRight) {
    struct Case {
        std::string messageTemplate;
        std::vector<std::string_view> arguments;
        std::string expected;
    };
    const Case cases[] = {
        {"Delete scan for {0} from {1}?",
         {"Anna", "Mar 05, 2026"},
         "Delete scan for Anna from Mar 05, 2026?"},
        {"{1}の{0}のスキャン", {"Anna", "Mar 05"}, "Mar 05のAnnaのスキャン"},
        {"Person: {0}", {""}, "Person: "},
        // Arguments are inserted as they are, even when they look like placeholders.
        {"Failed: {0}", {"{1} {email}"}, "Failed: {1} {email}"},
        {"Contact {email} for assistance.", {}, "Contact support@oravel.example for assistance."},
        {"Halvek ({domain})", {}, "Halvek (oravel.example)"},
        // Placeholders without an argument and other braces stay.
        {"Camera {0}", {}, "Camera {0}"},
        {"a {x} b {", {"z"}, "a {x} b {"},
        {"{{0}}", {"z"}, "{z}"},
        {"", {"z"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fillPlaceholders(c.messageTemplate, c.arguments), c.expected) << c.messageTemplate;
}

} // namespace
} // namespace oravel::l10n
