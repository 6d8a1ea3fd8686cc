#pragma once

#include <span>
#include <string>
#include <string_view>

namespace oravel::l10n {

// Builds a message from its stored template (see l10n/message_table.h): "{0}" and "{1}" become the
// arguments, "{email}" and "{domain}" the outside addresses. The template is read once from left to
// right, so an argument that itself contains "{0}" or "{email}" is inserted as it is. A placeholder
// without a matching argument, and any other brace, stays in the text.
std::string fillPlaceholders(std::string_view messageTemplate, std::span<const std::string_view> arguments);

} // namespace oravel::l10n
