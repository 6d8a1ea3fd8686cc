#pragma once

#include <string_view>

namespace oravel {

// The support address of the help dialog's mail link and of the contactForAssistance text, and the
// organisation's web domain of the about dialog's links and of the forClinicalUse text. One value
// each for every language.
inline constexpr std::string_view supportEmailAddress = "support@oravel.example";
inline constexpr std::string_view organisationWebDomain = "oravel.example";

} // namespace oravel
