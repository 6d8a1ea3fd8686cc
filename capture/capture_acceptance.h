#pragma once

#include "capture/eye_image_validator.h"

#include <string>
#include <string_view>

namespace oravel {

// At capture time the picture is taken by the user on purpose, so shape, colour and edge checks are
// waived and 80 % of the checks must pass. Message and confidence stay those of the raw result.
EyeValidationResult applyCaptureValidationConfig(const EyeValidationResult& raw);

// One line telling the user what to change, from the first failed check that has a hint.
std::string validationHint(const EyeValidationResult& result);

// The label of a check in the validation-failed dialog; any other key is shown as it is.
std::string checkLabel(std::string_view key);

// Crops the camera's picture to a 3:4 portrait, saves it as a JPEG into the Documents folder
// "EyeImages" and deletes the camera's file. Never fails: on any problem it logs and returns the path
// it was given (the camera's file then stays).
std::string cropAndSaveEyeImage(const std::string& path);

} // namespace oravel
