/*
 * Scans the template once from left to right, copying text between braces and replacing each
 * recognized placeholder, so inserted text is never scanned again.
 */
#include "l10n/message_format.h"

#include "l10n/outside_addresses.h"

namespace oravel::l10n {

std::string fillPlaceholders(std::string_view messageTemplate, std::span<const std::string_view> arguments) {
    std::string out;
    out.reserve(messageTemplate.size());
    std::size_t pos = 0;
    while (pos < messageTemplate.size()) {
        const std::size_t open = messageTemplate.find('{', pos);
        if (open == std::string_view::npos) {
            out.append(messageTemplate.substr(pos));
            break;
        }
        out.append(messageTemplate.substr(pos, open - pos));
        const std::size_t close = messageTemplate.find('}', open);
        if (close == std::string_view::npos) {
            // A brace with no closing brace after it ends the scan, and the rest is copied as it
            // is.
            out.append(messageTemplate.substr(open));
            break;
        }
        const std::string_view name = messageTemplate.substr(open + 1, close - open - 1);
        if (name == "email") {
            out.append(supportEmailAddress);
        } else if (name == "domain") {
            out.append(organisationWebDomain);
        } else if (name.size() == 1 && name[0] >= '0' && name[0] <= '9' &&
                   static_cast<std::size_t>(name[0] - '0') < arguments.size()) {
            // Only one digit is read, so at most ten arguments are reachable and "{10}" stays as
            // text. "{1}" with a single argument also stays.
            out.append(arguments[static_cast<std::size_t>(name[0] - '0')]);
        } else {
            // Not ours: keep the brace and look for a placeholder right after it ("{{0}").
            out.push_back('{');
            pos = open + 1;
            continue;
        }
        // Resumes past the closing brace so the placeholder itself never reaches the output.
        pos = close + 1;
    }
    return out;
}

} // namespace oravel::l10n
