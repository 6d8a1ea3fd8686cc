#pragma once

#include "engine/image.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oravel {

// Synthetic close-up eye photographs with known geometry, for tests, benchmarks and model training.
//
// Coordinates: pixel (x, y) has its centre at (x, y), x to the right, y downwards, so the centroid of a
// drawn disc is its centre. Angles follow the engine: degrees counterclockwise from 3 o'clock with y
// up (90 = 12 o'clock). Clock hours: 0 = 12 o'clock at the top, 3 = the image's right side.

enum class SynthEyeSide { OD, OS };

std::string eyeSideName(SynthEyeSide side); // "OD" or "OS"
std::optional<SynthEyeSide> parseEyeSide(std::string_view text);

enum class SynthBumpKind { flattening, protrusion };

std::string bumpKindName(SynthBumpKind kind);
std::optional<SynthBumpKind> parseBumpKind(std::string_view text);

// A local change of the pupil border: a raised-cosine dent (flattening) or bulge (protrusion) of the
// border radius, centred on a clock hour.
struct SynthBorderBump {
    SynthBumpKind kind = SynthBumpKind::flattening;
    double clockHour = 0;     // 0 to 12, fractions allowed
    double depthPercent = 10; // of the ellipse's radius in that direction
    double widthDegrees = 60; // full width of the profile around the pupil centre

    bool operator==(const SynthBorderBump&) const = default;
};

// A further specular reflection (of a ring light, a second lamp); the main one is the highlight* fields.
struct SynthHighlight {
    double x = 0;
    double y = 0;
    double radius = 0;
    double intensity = 0.9;

    bool operator==(const SynthHighlight&) const = default;
};

// Which kind of picture randomParams draws.
enum class SynthLook {
    // A colour photograph of the whole eye region, iris 56 to 84 % of the width, the nasal corner in
    // about 40 % of them.
    classic,
    // An iriscope or microscope close-up: colour or grey near-infrared, the iris filling 50 to 90 % of
    // the width, eye corners out of the picture, eyelids and lashes over the iris, one to three
    // reflections anywhere on the eye (the pupil too), low-contrast irises, uneven light.
    closeUp,
    // Close-ups with settings that closeUp never draws, for an honest test: grey only, lids lower over
    // the iris than closeUp lets them, two or three reflections with one inside the pupil, stronger
    // uneven light and lower contrast.
    closeUpHeldOut,
};

std::string lookName(SynthLook look); // "classic", "closeup", "heldout"
std::optional<SynthLook> parseLook(std::string_view text);

// Everything that decides one image. The defaults draw a centred brown eye on 640 x 480;
// defaultParams scales them to other sizes.
struct SynthEyeParams {
    int width = 640;
    int height = 480;
    SynthEyeSide eyeSide = SynthEyeSide::OD;
    std::uint64_t seed = 1; // iris texture, crypts and noise

    // Iris disc.
    double irisCenterX = 319.5;
    double irisCenterY = 239.5;
    double irisRadius = 224;

    // Pupil ellipse: centre = iris centre + offset in the direction pupilOffsetAngle (engine angle).
    double pupilOffset = 0;
    double pupilOffsetAngle = 0;
    double pupilMajorAxis = 134.4; // full lengths, pixels
    double pupilMinorAxis = 134.4;
    double pupilAngle = 0; // direction of the major axis, engine angle
    std::vector<SynthBorderBump> borderBumps;

    // Collarette (nerve wreath): a lighter, slightly zigzag ring concentric with the iris; radius 0
    // draws none. The bulge pushes the ring outwards by bulgePercent around one clock hour.
    double collaretteRadius = 112;
    double collaretteBrightness = 24;     // grey levels added on the ring
    double collaretteIrregularity = 0.03; // peak zigzag of the radius, fraction; the mean stays put
    double collaretteBulgePercent = 0;
    double collaretteBulgeClockHour = 0;
    double collaretteBulgeWidthDegrees = 60;

    // Iris look: base colour of the ciliary zone as hue (degrees), saturation and value (0 to 1).
    double irisHue = 25;
    double irisSaturation = 0.6;
    double irisValue = 0.38;
    double pupillaryZoneFactor = 0.85; // brightness inside the collarette relative to outside
    double textureStrength = 0.7;      // 0 gives a flat iris
    int cryptCount = 6;
    double limbusDarkness = 0.35; // darkening at the iris border, 0 to 1
    double limbusWidth = 0.08;    // fraction of the iris radius
    // Pupillary ruff: a dark pigment band just outside the pupil border, following its shape.
    double ruffWidth = 0.03;   // fraction of the iris radius, 0 draws none
    double ruffDarkness = 0.3; // 0 to 1

    double pupilBrightness = 14; // grey level
    double scleraBrightness = 225;
    double scleraVessels = 0.4; // opacity of the sclera's blood vessels, 0 draws none
    double vignette = 0.15;     // brightness lost in the image corners, 0 to 1
    double skinTint = 0;        // how far the periphery turns towards skin colour, 0 to 1
    double skinTone = 0.4;      // 0 light to 1 dark (eyelids, periphery, caruncle)

    // Eyelids: fraction of the iris radius covered at the iris centre's column; 0 draws no lid unless
    // the nasal corner needs one, and then the lid passes clear above (below) the iris.
    double upperLidCover = 0;
    double lowerLidCover = 0;
    bool nasalCorner = false; // caruncle and canthus on the nasal side (OD: image right, OS: left)

    // Specular highlight; radius 0 draws none.
    double highlightX = 0;
    double highlightY = 0;
    double highlightRadius = 0;
    double highlightIntensity = 0.9;
    std::vector<SynthHighlight> extraHighlights;

    // Eyelashes hanging from the upper lid over the eye: 0 draws none, 1 dense dark lashes.
    double lashes = 0;

    // Camera.
    double noiseSigma = 2; // grey levels, per channel
    double blurSigma = 0;  // pixels
    double brightness = 0; // grey levels added
    double contrast = 1;   // gain around mid grey
    double warmth = 0;     // -1 (cool) to 1 (warm) white balance
    bool grey = false;     // near-infrared: one grey level per pixel (R = G = B)
    // Uneven light: brightness rises by this fraction from the picture's centre to its edge in the
    // direction illuminationAngle (engine angle), and falls as much on the other side.
    double illumination = 0;
    double illuminationAngle = 0;

    bool operator==(const SynthEyeParams&) const = default;
};

// What an analysis should find in the image, derived from the parameters alone.
struct SynthEyeTruth {
    SynthEyeSide eyeSide = SynthEyeSide::OD;
    int width = 0;
    int height = 0;
    double irisCenterX = 0;
    double irisCenterY = 0;
    double irisRadius = 0;
    double pupilCenterX = 0;
    double pupilCenterY = 0;
    double pupilMajorAxis = 0;
    double pupilMinorAxis = 0;
    // Engine angle of the major axis (y up), [0, 180); second moments taken with image rows growing
    // downwards give its negative.
    double pupilAngle = 0;
    double collaretteRadius = 0;       // mean radius around the iris centre, 0 when none is drawn
    double collaretteBulgePercent = 0; // outward shift at the bulge's centre, 0 when none
    double collaretteBulgeClockHour = 0;
    double pupilIrisRatio = 0;    // mean pupil diameter / iris diameter * 100
    double decentration = 0;      // pupil centre offset / iris radius * 100
    double decentrationAngle = 0; // engine angle of the offset, [0, 360)
    double ellipseness = 0;       // minor / major * 100
    std::vector<SynthBorderBump> flattenings;
    std::vector<SynthBorderBump> protrusions;
    bool nasalCorner = false;
};

// The default eye scaled to the given size.
SynthEyeParams defaultParams(int width, int height, SynthEyeSide eyeSide);

// A varied but realistic eye; the same arguments always give the same parameters.
SynthEyeParams randomParams(std::uint64_t seed, SynthEyeSide eyeSide, int width, int height,
                            SynthLook look = SynthLook::classic);

// Throws std::invalid_argument naming the first parameter that cannot be drawn.
void validateParams(const SynthEyeParams& params);

// Renders the eye; threads 0 picks a number from the image size and the machine. The bytes depend on
// the parameters only, never on the number of threads.
RgbImage renderSynthEye(const SynthEyeParams& params, int threads = 0);

SynthEyeTruth truthOf(const SynthEyeParams& params);

nlohmann::ordered_json toJson(const SynthEyeTruth& truth);
nlohmann::ordered_json toJson(const SynthEyeParams& params);
// Reads a parameter object; keys left out keep defaultParams(width, height, eyeSide), unknown keys
// and values out of range throw std::invalid_argument.
SynthEyeParams paramsFromJson(const nlohmann::json& json);

} // namespace oravel
