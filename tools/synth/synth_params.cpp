/*
 * Builds, checks and serialises the parameter sets for synthetic eye images, and derives the
 * ground-truth record that goes with each image. randomParams sends a seed, eye side, size and
 * look to classicParams or closeUpParams. Each starts from defaultParams and then draws every
 * value in a fixed order from one SynthRandom, which is seeded by mixSeed with a salt chosen by
 * side and look. Both generators use pupilReach to keep the geometry nested: pupil inside iris,
 * collarette between pupil and iris border, lids and highlights clear of the pupil. validateParams
 * enforces the same kind of bounds on any parameter set, and truthOf turns parameters into
 * measurable answers. JSON writing and reading share the key list in forEachField; paramsFromJson
 * builds defaults from width, height and eyeSide, rejects unknown keys, overlays the keys present
 * and then validates.
 */
#include "tools/synth/synth_eye.h"
#include "tools/synth/synth_random.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace oravel {

namespace {

constexpr double kPi = std::numbers::pi;

// Maps any angle into [0, period): fmod keeps the sign of a, so a negative remainder is shifted up
// by one period. For example, -30 with period 180 gives 150, and 390 with period 360 gives 30.
double wrapDegrees(double a, double period) {
    double r = std::fmod(a, period);
    if (r < 0)
        r += period;
    // A tiny negative remainder plus the period can round to exactly period, so that case is
    // folded to 0 to keep the half-open range.
    return r >= period ? 0 : r;
}

// An upper bound of the pupil border's distance from the iris centre: the largest protrusion, plus the
// outward shift with which the renderer makes up for the area that flattenings take away.
double pupilReach(const SynthEyeParams& p) {
    // Only the largest protrusion counts, because protrusions at different hours do not add up.
    // Every bump that is not a protrusion adds depth × width / 720 as make-up. For example, offset
    // 5, major axis 60, a 10 % protrusion and a 12 % flattening 90° wide give 5 + 30 × (1 + 0.1 +
    // 0.015) = 38.45.
    double protrusion = 0, makeUp = 0;
    for (const SynthBorderBump& b : p.borderBumps) {
        if (b.kind == SynthBumpKind::protrusion)
            protrusion = std::max(protrusion, b.depthPercent / 100);
        else
            makeUp += b.depthPercent / 100 * b.widthDegrees / 720;
    }
    return p.pupilOffset + p.pupilMajorAxis / 2 * (1 + protrusion + makeUp);
}

// Draws the pupil around the iris already placed: a mean diameter of ratioLow to ratioHigh of the
// iris's, a minor/major axis ratio of 0.8 to 1, any direction, an offset of up to 15 % of the radius.
void drawPupil(SynthRandom& r, SynthEyeParams& p, double ratioLow, double ratioHigh) {
    // The mean of the two axes equals meanDiameter, because major + minor = major × (1 + e) = 2 ×
    // meanDiameter. For example, radius 100, ratio 0.3 and e 0.8 give a mean of 60, a major axis
    // of 66.67 and a minor axis of 53.33.
    const double radius = p.irisRadius;
    const double ratio = r.uniform(ratioLow, ratioHigh);
    const double e = r.uniform(0.80, 1.0);
    const double meanDiameter = ratio * 2 * radius;
    p.pupilMajorAxis = 2 * meanDiameter / (1 + e);
    p.pupilMinorAxis = e * p.pupilMajorAxis;
    // The angle only needs 0–180 because an ellipse turned by 180° is the same shape; truthOf
    // wraps it to that range too.
    p.pupilAngle = r.uniform(0, 180);
    p.pupilOffset = r.uniform(0, 0.15) * radius;
    p.pupilOffsetAngle = r.uniform(0, 360);
}

// The collarette's radius, drawn a fraction of the way from the pupil border (reach) to the iris
// border, and kept clear of the pupil whatever its zigzag.
double drawCollaretteRadius(SynthRandom& r, const SynthEyeParams& p, double reach) {
    // The min caps the draw at 0.9 of the radius. The later max moves the zigzag's inner edge,
    // collarette × (1 − irregularity), out to at least reach + 0.04 radius. That clearance wins
    // over the cap, so a large pupil can push the result past 0.9 radius. For example, radius 100,
    // reach 40, draw 0.3 and irregularity 0.05 give min(58, 90) = 58, then max(58, 46.3) = 58.
    const double radius = p.irisRadius;
    const double collarette = std::min(reach + r.uniform(0.2, 0.45) * (radius - reach), 0.9 * radius);
    return std::max(collarette, (reach + 0.04 * radius) / (1 - p.collaretteIrregularity));
}

// Every validation error goes through here as std::invalid_argument with a "name: why" message.
// [[noreturn]] lets callers use it as the whole body of a guard.
[[noreturn]] void invalid(const std::string& name, const std::string& why) {
    throw std::invalid_argument(name + ": " + why);
}

// Whole numbers print as plain integers, so bounds such as 16 or 20000 read without a decimal
// part. Anything else goes through nlohmann's number formatting.
std::string numberText(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return std::to_string(static_cast<long long>(v));
    return nlohmann::json(v).dump();
}

// NaN and infinities are rejected, and both bounds are inclusive. Integer fields are converted to
// double on the way in.
void requireRange(const std::string& name, double v, double lo, double hi) {
    if (!std::isfinite(v) || v < lo || v > hi)
        invalid(name, "must be between " + numberText(lo) + " and " + numberText(hi));
}

// One list of every parameter with its JSON key, so writing and reading cannot drift apart.
template <typename Params, typename Visitor> void forEachField(Params& p, Visitor&& v) {
    v("width", p.width);
    v("height", p.height);
    v("eyeSide", p.eyeSide);
    v("seed", p.seed);
    v("irisCenterX", p.irisCenterX);
    v("irisCenterY", p.irisCenterY);
    v("irisRadius", p.irisRadius);
    v("pupilOffset", p.pupilOffset);
    v("pupilOffsetAngle", p.pupilOffsetAngle);
    v("pupilMajorAxis", p.pupilMajorAxis);
    v("pupilMinorAxis", p.pupilMinorAxis);
    v("pupilAngle", p.pupilAngle);
    v("borderBumps", p.borderBumps);
    v("collaretteRadius", p.collaretteRadius);
    v("collaretteBrightness", p.collaretteBrightness);
    v("collaretteIrregularity", p.collaretteIrregularity);
    v("collaretteBulgePercent", p.collaretteBulgePercent);
    v("collaretteBulgeClockHour", p.collaretteBulgeClockHour);
    v("collaretteBulgeWidthDegrees", p.collaretteBulgeWidthDegrees);
    v("irisHue", p.irisHue);
    v("irisSaturation", p.irisSaturation);
    v("irisValue", p.irisValue);
    v("pupillaryZoneFactor", p.pupillaryZoneFactor);
    v("textureStrength", p.textureStrength);
    v("cryptCount", p.cryptCount);
    v("limbusDarkness", p.limbusDarkness);
    v("limbusWidth", p.limbusWidth);
    v("ruffWidth", p.ruffWidth);
    v("ruffDarkness", p.ruffDarkness);
    v("pupilBrightness", p.pupilBrightness);
    v("scleraBrightness", p.scleraBrightness);
    v("scleraVessels", p.scleraVessels);
    v("vignette", p.vignette);
    v("skinTint", p.skinTint);
    v("skinTone", p.skinTone);
    v("upperLidCover", p.upperLidCover);
    v("lowerLidCover", p.lowerLidCover);
    v("nasalCorner", p.nasalCorner);
    v("highlightX", p.highlightX);
    v("highlightY", p.highlightY);
    v("highlightRadius", p.highlightRadius);
    v("highlightIntensity", p.highlightIntensity);
    v("extraHighlights", p.extraHighlights);
    v("lashes", p.lashes);
    v("noiseSigma", p.noiseSigma);
    v("blurSigma", p.blurSigma);
    v("brightness", p.brightness);
    v("contrast", p.contrast);
    v("warmth", p.warmth);
    v("grey", p.grey);
    v("illumination", p.illumination);
    v("illuminationAngle", p.illuminationAngle);
}

// The kind is written as its name string so that bumpFromJson can read it back through
// parseBumpKind.
nlohmann::ordered_json bumpToJson(const SynthBorderBump& b) {
    return {{"kind", bumpKindName(b.kind)},
            {"clockHour", b.clockHour},
            {"depthPercent", b.depthPercent},
            {"widthDegrees", b.widthDegrees}};
}

nlohmann::ordered_json bumpsToJson(const std::vector<SynthBorderBump>& bumps) {
    // Starting from an explicit array makes an empty list serialise as [] rather than null.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const SynthBorderBump& b : bumps)
        out.push_back(bumpToJson(b));
    return out;
}

// The eye side is written as "OD"/"OS", and bumps and highlights as arrays of objects. Every other
// field goes through the generic template, because an exact non-template overload is always
// preferred over the template.
struct FieldWriter {
    nlohmann::ordered_json& out;
    void operator()(const char* key, SynthEyeSide v) const { out[key] = eyeSideName(v); }
    void operator()(const char* key, const std::vector<SynthBorderBump>& v) const {
        out[key] = bumpsToJson(v);
    }
    void operator()(const char* key, const std::vector<SynthHighlight>& v) const {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const SynthHighlight& h : v)
            list.push_back({{"x", h.x}, {"y", h.y}, {"radius", h.radius}, {"intensity", h.intensity}});
        out[key] = list;
    }
    template <typename T> void operator()(const char* key, const T& v) const { out[key] = v; }
};

// Integer and floating JSON numbers are both accepted; any other JSON type throws, naming the key.
double readNumber(const nlohmann::json& v, const std::string& key) {
    if (!v.is_number())
        invalid(key, "must be a number");
    return v.get<double>();
}

// Keys left out keep SynthBorderBump's defaults, and any key other than the four known ones
// throws. The where argument is the path used in messages, such as borderBumps[2].
SynthBorderBump bumpFromJson(const nlohmann::json& j, const std::string& where) {
    if (!j.is_object())
        invalid(where, "must be an object");
    SynthBorderBump b;
    for (const auto& [key, value] : j.items()) {
        const std::string name = where + "." + key;
        if (key == "kind") {
            // A non-string kind becomes nullopt, so it gets the same message as an unknown name.
            const auto kind = value.is_string() ? parseBumpKind(value.get<std::string>()) : std::nullopt;
            if (!kind)
                invalid(name, "must be \"flattening\" or \"protrusion\"");
            b.kind = *kind;
        } else if (key == "clockHour") {
            b.clockHour = readNumber(value, name);
        } else if (key == "depthPercent") {
            b.depthPercent = readNumber(value, name);
        } else if (key == "widthDegrees") {
            b.widthDegrees = readNumber(value, name);
        } else {
            invalid(name, "unknown key");
        }
    }
    return b;
}

// A key missing from the JSON leaves its field untouched, so values that defaultParams set earlier
// survive a partial document. find returns null when the key is absent.
struct FieldReader {
    const nlohmann::json& in;
    const nlohmann::json* find(const char* key) const {
        const auto it = in.find(key);
        return it == in.end() ? nullptr : &*it;
    }
    void operator()(const char* key, double& v) const {
        if (const auto* j = find(key))
            v = readNumber(*j, key);
    }
    void operator()(const char* key, int& v) const {
        if (const auto* j = find(key)) {
            // Only JSON integers pass, so 3.0 is rejected. The ±1e9 bound keeps the value inside
            // int before get<int>.
            if (!j->is_number_integer() || j->get<long long>() < -1'000'000'000 ||
                j->get<long long>() > 1'000'000'000)
                invalid(key, "must be a whole number");
            v = j->get<int>();
        }
    }
    void operator()(const char* key, std::uint64_t& v) const {
        if (const auto* j = find(key)) {
            // is_number_unsigned holds only for non-negative integers, so negative numbers and
            // fractions are rejected.
            if (!j->is_number_unsigned())
                invalid(key, "must be a whole number from 0 to 18446744073709551615");
            v = j->get<std::uint64_t>();
        }
    }
    void operator()(const char* key, bool& v) const {
        if (const auto* j = find(key)) {
            if (!j->is_boolean())
                invalid(key, "must be true or false");
            v = j->get<bool>();
        }
    }
    void operator()(const char* key, SynthEyeSide& v) const {
        if (const auto* j = find(key)) {
            const auto side = j->is_string() ? parseEyeSide(j->get<std::string>()) : std::nullopt;
            if (!side)
                invalid(key, "must be \"OD\" or \"OS\"");
            v = *side;
        }
    }
    void operator()(const char* key, std::vector<SynthHighlight>& v) const {
        if (const auto* j = find(key)) {
            if (!j->is_array())
                invalid(key, "must be an array");
            // The whole list is replaced, not appended to. Each item must be an object with only
            // x, y, radius and intensity; keys it leaves out keep SynthHighlight's defaults.
            v.clear();
            for (std::size_t i = 0; i < j->size(); ++i) {
                const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
                const nlohmann::json& item = (*j)[i];
                if (!item.is_object())
                    invalid(where, "must be an object");
                SynthHighlight h;
                for (const auto& [name, value] : item.items()) {
                    const std::string field = where + "." + name;
                    if (name == "x")
                        h.x = readNumber(value, field);
                    else if (name == "y")
                        h.y = readNumber(value, field);
                    else if (name == "radius")
                        h.radius = readNumber(value, field);
                    else if (name == "intensity")
                        h.intensity = readNumber(value, field);
                    else
                        invalid(field, "unknown key");
                }
                v.push_back(h);
            }
        }
    }
    void operator()(const char* key, std::vector<SynthBorderBump>& v) const {
        if (const auto* j = find(key)) {
            if (!j->is_array())
                invalid(key, "must be an array");
            // As with highlights, a present key replaces the whole bump list; each entry is parsed
            // by bumpFromJson with its indexed path.
            v.clear();
            for (std::size_t i = 0; i < j->size(); ++i)
                v.push_back(bumpFromJson((*j)[i], std::string(key) + "[" + std::to_string(i) + "]"));
        }
    }
};

} // namespace

std::string eyeSideName(SynthEyeSide side) {
    // Any value other than OD is written as "OS".
    return side == SynthEyeSide::OD ? "OD" : "OS";
}

std::optional<SynthEyeSide> parseEyeSide(std::string_view text) {
    if (text == "OD")
        return SynthEyeSide::OD;
    if (text == "OS")
        return SynthEyeSide::OS;
    return std::nullopt;
}

std::string lookName(SynthLook look) {
    switch (look) {
    case SynthLook::classic:
        return "classic";
    case SynthLook::closeUp:
        return "closeup";
    case SynthLook::closeUpHeldOut:
        return "heldout";
    }
    // Reached only for a value outside the three enumerators; it falls back to the classic name.
    return "classic";
}

std::optional<SynthLook> parseLook(std::string_view text) {
    // Inverts lookName by comparing against each look's name, so the spellings live in one place.
    // The match is exact and case-sensitive.
    for (const SynthLook look : {SynthLook::classic, SynthLook::closeUp, SynthLook::closeUpHeldOut})
        if (text == lookName(look))
            return look;
    return std::nullopt;
}

std::string bumpKindName(SynthBumpKind kind) {
    return kind == SynthBumpKind::flattening ? "flattening" : "protrusion";
}

std::optional<SynthBumpKind> parseBumpKind(std::string_view text) {
    if (text == "flattening")
        return SynthBumpKind::flattening;
    if (text == "protrusion")
        return SynthBumpKind::protrusion;
    return std::nullopt;
}

// Puts the iris at the pixel-grid midpoint and sizes everything else from its radius. For 640 ×
// 480, the centre is (319.5, 239.5) and the radius is min(224, 297.6) = 224. That gives a round
// pupil of diameter 134.4 (0.3 of the iris diameter), a collarette of 112, a highlight up and to
// the left by 94.08 on each axis, and a blur of 0.5. Fields not set here keep SynthEyeParams' own
// defaults.
SynthEyeParams defaultParams(int width, int height, SynthEyeSide eyeSide) {
    SynthEyeParams p;
    p.width = width;
    p.height = height;
    p.eyeSide = eyeSide;
    p.irisCenterX = (width - 1) / 2.0;
    p.irisCenterY = (height - 1) / 2.0;
    p.irisRadius = std::min(0.35 * width, 0.62 * height);
    p.pupilMajorAxis = p.pupilMinorAxis = 0.3 * 2 * p.irisRadius;
    p.collaretteRadius = 0.5 * p.irisRadius;
    p.highlightX = p.irisCenterX - 0.42 * p.irisRadius;
    p.highlightY = p.irisCenterY - 0.42 * p.irisRadius;
    p.highlightRadius = 0.05 * p.irisRadius;
    p.blurSigma = 0.5 * std::max(1.0, width / 640.0);
    return p;
}

namespace {

// Salt 1 or 2 gives each eye side its own stream from the same seed. The stream's first output is
// stored as p.seed.
SynthEyeParams classicParams(std::uint64_t seed, SynthEyeSide eyeSide, int width, int height) {
    SynthRandom r(mixSeed(seed, eyeSide == SynthEyeSide::OD ? 1 : 2));
    SynthEyeParams p = defaultParams(width, height, eyeSide);
    p.seed = r.next();
    const double w = width, h = height;
    // For OD the caruncle corner is toward larger x (the right edge), and for OS toward the left.
    const double nasalDir = eyeSide == SynthEyeSide::OD ? 1 : -1;

    p.nasalCorner = r.chance(0.4);
    // The height cap keeps the iris within 0.62 of the height. With a corner in view, a 0.38 width
    // cap leaves space for the caruncle room below.
    double radius = std::min(r.uniform(0.28, 0.42) * w, 0.62 * h);
    if (p.nasalCorner)
        radius = std::min(radius, 0.38 * w);
    p.irisRadius = radius;
    p.irisCenterX = (w - 1) / 2 + r.uniform(-0.04, 0.04) * w;
    p.irisCenterY = (h - 1) / 2 + r.uniform(-0.04, 0.04) * h;
    if (p.nasalCorner) {
        // Leave room between the iris and the corner for the caruncle.
        const double room = 0.14 * w;
        // For example, width 640, radius 200 and room 89.6 cap the centre at 639 − 200 − 89.6 =
        // 349.4.
        if (nasalDir > 0)
            p.irisCenterX = std::min(p.irisCenterX, w - 1 - radius - room);
        else
            p.irisCenterX = std::max(p.irisCenterX, radius + room);
    }

    drawPupil(r, p, 0.20, 0.60);

    p.borderBumps.clear();
    // 20 % of eyes get bumps, and 30 % of those get two, which is 6 % overall; 14 % get one.
    const int bumps = r.chance(0.2) ? (r.chance(0.3) ? 2 : 1) : 0;
    for (int i = 0; i < bumps; ++i) {
        SynthBorderBump b;
        b.kind = r.chance(0.5) ? SynthBumpKind::flattening : SynthBumpKind::protrusion;
        int hour = r.below(12);
        // A second bump goes at least three hours away from the first so the two stay apart.
        if (i > 0) {
            // apart is the hour difference modulo 12. Values 0–2 and 10–11 mean the two bumps lie
            // within two hours of each other either way, so the second moves opposite the first.
            // For example, a first bump at 11 and a draw of 1 give apart = 2, so the hour becomes
            // 5.
            const int apart = (hour - static_cast<int>(p.borderBumps[0].clockHour) + 12) % 12;
            if (apart < 3 || apart > 9)
                hour = (static_cast<int>(p.borderBumps[0].clockHour) + 6) % 12;
        }
        b.clockHour = hour;
        b.depthPercent = r.uniform(6, 18);
        b.widthDegrees = r.uniform(50, 110);
        p.borderBumps.push_back(b);
    }
    // Without bumps, drawPupil keeps reach at most 0.15r + 1.333r / 2 ≈ 0.82r, so dropping all
    // bumps always brings the pupil back under 0.85 of the radius.
    if (pupilReach(p) > 0.85 * radius)
        p.borderBumps.clear();

    // The collarette lies a fraction of the way from the pupil border to the iris border.
    const double reach = pupilReach(p);
    // Drawn before the radius because drawCollaretteRadius reads p.collaretteIrregularity.
    p.collaretteIrregularity = r.uniform(0, 0.05);
    p.collaretteRadius = drawCollaretteRadius(r, p, reach);
    p.collaretteBrightness = r.uniform(14, 34);
    p.collaretteBulgePercent = 0;
    if (r.chance(0.3)) {
        p.collaretteBulgeClockHour = r.below(12);
        p.collaretteBulgeWidthDegrees = r.uniform(40, 90);
        // The cap keeps collarette × (1 + irregularity + bulge / 100) within 0.95 of the iris
        // radius. For example, radius 100, collarette 58 and irregularity 0.03 allow up to 60.8 %.
        // A collarette of 90 allows only 2.56 %, which falls under 3 and turns the bulge off.
        p.collaretteBulgePercent = std::min(
            r.uniform(8, 20), (0.95 * radius / p.collaretteRadius - 1 - p.collaretteIrregularity) * 100);
        if (p.collaretteBulgePercent < 3)
            p.collaretteBulgePercent = 0;
    }

    // Hue is in degrees, and saturation and value are fractions.
    switch (r.below(4)) {
    case 0: // brown
        p.irisHue = r.uniform(15, 35), p.irisSaturation = r.uniform(0.55, 0.85),
        p.irisValue = r.uniform(0.26, 0.42);
        break;
    case 1: // hazel
        p.irisHue = r.uniform(28, 50), p.irisSaturation = r.uniform(0.45, 0.7),
        p.irisValue = r.uniform(0.32, 0.5);
        break;
    case 2: // green
        p.irisHue = r.uniform(65, 110), p.irisSaturation = r.uniform(0.25, 0.5),
        p.irisValue = r.uniform(0.35, 0.55);
        break;
    default: // blue and grey
        p.irisHue = r.uniform(190, 225), p.irisSaturation = r.uniform(0.12, 0.45),
        p.irisValue = r.uniform(0.42, 0.62);
        break;
    }
    // The factor is drawn either below 0.92 or above 1.08, never close to 1.
    p.pupillaryZoneFactor = r.chance(0.5) ? r.uniform(0.78, 0.92) : r.uniform(1.08, 1.25);
    p.textureStrength = r.uniform(0.35, 1.0);
    p.cryptCount = r.below(14);
    p.limbusDarkness = r.uniform(0.2, 0.5);
    p.limbusWidth = r.uniform(0.05, 0.12);
    p.ruffWidth = r.chance(0.8) ? r.uniform(0.015, 0.04) : 0;
    p.ruffDarkness = r.uniform(0.15, 0.35);
    p.pupilBrightness = r.uniform(5, 20);
    p.scleraBrightness = r.uniform(195, 240);
    p.scleraVessels = r.chance(0.7) ? r.uniform(0.3, 0.9) : 0;
    p.vignette = r.uniform(0, 0.35);
    p.skinTint = r.chance(0.5) ? r.uniform(0.1, 0.6) : 0;
    p.skinTone = r.uniform(0, 1);

    // Lids may cover the iris but stay clear of the pupil.
    const double maxCover = std::max(0.0, 1 - (reach + 0.12 * radius) / radius);
    p.upperLidCover = r.chance(0.35) ? std::min(r.uniform(0.02, 0.22), maxCover) : 0;
    p.lowerLidCover = r.chance(0.25) ? std::min(r.uniform(0.02, 0.14), maxCover) : 0;

    p.highlightRadius = 0;
    // The highlight is placed in a ring around the iris centre, from 0.03 radius outside the pupil
    // reach to 0.85 radius, and a highlight radius of 0 means no highlight. angle and dist are
    // drawn before the width test, so the draw count does not depend on geometry. For example,
    // radius 100, reach 40 and hr 5 give a ring from 48 to 80.
    if (r.chance(0.85)) {
        const double hr = r.uniform(0.02, 0.07) * radius;
        const double lo = reach + hr + 0.03 * radius, hi = 0.85 * radius - hr;
        const double angle = r.uniform(0, 2 * kPi), dist = r.uniform(0, 1);
        if (hi > lo) {
            p.highlightRadius = hr;
            p.highlightX = p.irisCenterX + (lo + (hi - lo) * dist) * std::cos(angle);
            // Subtracting the sine makes angles run counter-clockwise on an image whose y grows
            // downward.
            p.highlightY = p.irisCenterY - (lo + (hi - lo) * dist) * std::sin(angle);
            p.highlightIntensity = r.uniform(0.7, 1.0);
        }
    }

    p.noiseSigma = r.uniform(0, 6);
    // Blur scales with width relative to 640 and never falls below half a unit: 320 px gives 0.5
    // and 1280 px gives 2.
    p.blurSigma = r.uniform(0, 1.0) * std::max(0.5, w / 640);
    p.brightness = r.uniform(-20, 20);
    p.contrast = r.uniform(0.85, 1.15);
    p.warmth = r.uniform(-0.5, 0.5);
    return p;
}

// A reflection somewhere on the eye: inside the pupil, on its border, or on the iris.
SynthHighlight reflection(SynthRandom& r, const SynthEyeParams& p, double pupilRadius, int where, double radius) {
    const double a = p.pupilOffsetAngle * kPi / 180;
    const double px = p.irisCenterX + p.pupilOffset * std::cos(a);
    const double py = p.irisCenterY - p.pupilOffset * std::sin(a);
    const double angle = r.uniform(0, 2 * kPi);
    double distance = 0, cx = px, cy = py;
    if (where == 0) {
        distance = r.uniform(0, 0.7) * pupilRadius;
    } else if (where == 1) {
        distance = pupilRadius * r.uniform(0.9, 1.1);
    } else {
        cx = p.irisCenterX, cy = p.irisCenterY;
        distance = r.uniform(pupilRadius + 0.1 * p.irisRadius, 0.95 * p.irisRadius);
    }
    return {cx + distance * std::cos(angle), cy - distance * std::sin(angle), radius, r.uniform(0.6, 1.0)};
}

SynthEyeParams closeUpParams(std::uint64_t seed, SynthEyeSide eyeSide, int width, int height, bool heldOut) {
    // Salts 101/102, plus 1000 for the held-out set, keep these streams apart from the classic
    // look and from each other for the same seed.
    SynthRandom r(mixSeed(seed, (eyeSide == SynthEyeSide::OD ? 101 : 102) + (heldOut ? 1000 : 0)));
    SynthEyeParams p = defaultParams(width, height, eyeSide);
    p.seed = r.next();
    const double w = width, h = height;

    // Tight framing: the eye corners are out of the picture, so nothing in it tells the side.
    p.nasalCorner = false;
    const double radius = std::min(r.uniform(0.25, 0.45) * w, r.uniform(0.5, 0.62) * h);
    p.irisRadius = radius;
    // The clamp keeps at least 0.9 radius of iris inside the frame on each side. The min/max with
    // the midpoint keep the lower bound at or below the upper, as std::clamp requires. For width
    // 320 and radius 144, the bounds are [129.6, 189.4]. For radius 200 both bounds collapse to
    // 159.5, which centres the iris.
    p.irisCenterX = std::clamp((w - 1) / 2 + r.uniform(-0.06, 0.06) * w, std::min(0.9 * radius, (w - 1) / 2),
                               std::max(w - 1 - 0.9 * radius, (w - 1) / 2));
    p.irisCenterY = std::clamp((h - 1) / 2 + r.uniform(-0.06, 0.06) * h, std::min(0.85 * radius, (h - 1) / 2),
                               std::max(h - 1 - 0.85 * radius, (h - 1) / 2));

    drawPupil(r, p, 0.15, 0.65);
    p.borderBumps.clear();
    if (r.chance(0.15)) {
        SynthBorderBump b;
        b.kind = r.chance(0.5) ? SynthBumpKind::flattening : SynthBumpKind::protrusion;
        b.clockHour = r.below(12);
        b.depthPercent = r.uniform(6, 16);
        b.widthDegrees = r.uniform(50, 110);
        p.borderBumps.push_back(b);
    }
    if (pupilReach(p) > 0.85 * radius)
        p.borderBumps.clear();
    const double reach = pupilReach(p);

    // A large pupil leaves no room for the collarette.
    p.collaretteIrregularity = r.uniform(0, 0.05);
    p.collaretteBrightness = r.uniform(8, 34);
    p.collaretteBulgePercent = 0;
    p.collaretteRadius = drawCollaretteRadius(r, p, reach);
    // A collarette that would break validateParams' upper bound, irisRadius / (1 + irregularity),
    // is turned off; the 1e-9 margin absorbs rounding. A radius of 0 also makes validateParams
    // skip the collarette checks.
    if (p.collaretteRadius > radius / (1 + p.collaretteIrregularity) - 1e-9)
        p.collaretteRadius = 0;

    // The held-out set is always grey. Short-circuiting skips the chance draw in that case, so the
    // later draws in the stream line up differently.
    p.grey = heldOut || r.chance(0.5);
    if (p.grey) {
        // Near-infrared: pigment hardly matters, dark and light irises alike.
        p.irisHue = r.uniform(0, 360);
        p.irisSaturation = r.uniform(0, 0.2);
        p.irisValue = r.uniform(0.18, 0.75);
    } else {
        switch (r.below(4)) {
        case 0:
            p.irisHue = r.uniform(15, 35), p.irisSaturation = r.uniform(0.55, 0.9), p.irisValue = r.uniform(0.12, 0.42);
            break;
        case 1:
            p.irisHue = r.uniform(28, 50), p.irisSaturation = r.uniform(0.4, 0.7), p.irisValue = r.uniform(0.25, 0.55);
            break;
        case 2:
            p.irisHue = r.uniform(65, 110), p.irisSaturation = r.uniform(0.2, 0.5), p.irisValue = r.uniform(0.3, 0.6);
            break;
        default:
            p.irisHue = r.uniform(190, 225), p.irisSaturation = r.uniform(0.1, 0.45), p.irisValue = r.uniform(0.4, 0.75);
            break;
        }
    }
    p.pupillaryZoneFactor = r.chance(0.5) ? r.uniform(0.78, 0.95) : r.uniform(1.05, 1.3);
    p.textureStrength = r.uniform(0.2, 1.1);
    p.cryptCount = r.below(14);
    p.limbusDarkness = r.uniform(0.1, 0.55);
    p.limbusWidth = r.uniform(0.04, 0.14);
    p.ruffWidth = r.chance(0.7) ? r.uniform(0.01, 0.045) : 0;
    p.ruffDarkness = r.uniform(0.1, 0.4);
    // Low contrast between pupil and iris: a dark iris, a pupil lit up by stray light.
    const double irisLevel = 255 * p.irisValue * std::min(1.0, p.pupillaryZoneFactor);
    p.pupilBrightness = std::min(r.uniform(3, 60), (heldOut ? 0.75 : 0.65) * irisLevel);
    p.scleraBrightness = p.grey ? r.uniform(120, 230) : r.uniform(170, 240);
    p.scleraVessels = p.grey ? (r.chance(0.3) ? r.uniform(0.1, 0.35) : 0) : (r.chance(0.6) ? r.uniform(0.3, 0.9) : 0);
    p.skinTint = r.chance(0.5) ? r.uniform(0.1, 0.6) : 0;
    p.skinTone = r.uniform(0, 1);

    // Lids cross the iris but leave the pupil clear; closeUp keeps them higher than the held-out set.
    const double maxCover = std::max(0.0, 1 - (reach + 0.08 * radius) / radius);
    if (heldOut) {
        p.upperLidCover = std::min(r.uniform(0.3, 0.42), maxCover);
        p.lowerLidCover = r.chance(0.6) ? std::min(r.uniform(0.2, 0.3), maxCover) : 0;
    } else {
        p.upperLidCover = r.chance(0.65) ? std::min(r.uniform(0.03, 0.28), maxCover) : 0;
        p.lowerLidCover = r.chance(0.45) ? std::min(r.uniform(0.02, 0.18), maxCover) : 0;
    }
    // && binds tighter than ?:, so lashes need a covering upper lid. With no upper lid, the chance
    // draw is skipped.
    p.lashes = p.upperLidCover > 0 && (heldOut || r.chance(0.6)) ? r.uniform(heldOut ? 0.5 : 0.15, 1.0) : 0;

    // One to three reflections of the light; the held-out set always has one inside the pupil and larger ones.
    const double pupilRadius = (p.pupilMajorAxis + p.pupilMinorAxis) / 4;
    // count is at least 1, so lights[0] always exists below. Extras number at most 2, well within
    // validateParams' limit of 16.
    const int count = heldOut ? 2 + r.below(2) : 1 + r.below(3);
    std::vector<SynthHighlight> lights;
    for (int i = 0; i < count; ++i) {
        // In the close-up look, 40 % of reflections go inside the pupil, 30 % on its border and 30
        // % on the iris. The held-out set forces its first reflection inside the pupil.
        const int where = heldOut && i == 0 ? 0 : (r.chance(0.4) ? 0 : (r.chance(0.5) ? 1 : 2));
        const double size = (heldOut ? r.uniform(0.08, 0.11) : r.uniform(0.02, 0.08)) * radius;
        lights.push_back(reflection(r, p, pupilRadius, where, size));
    }
    // The first reflection fills the main highlight fields, and the rest become extraHighlights.
    p.highlightX = lights[0].x, p.highlightY = lights[0].y;
    p.highlightRadius = lights[0].radius, p.highlightIntensity = lights[0].intensity;
    p.extraHighlights.assign(lights.begin() + 1, lights.end());

    // Blur scales with width relative to 320 here, with a floor of 0.5.
    const double scale = std::max(0.5, w / 320);
    p.noiseSigma = heldOut ? r.uniform(6, 12) : r.uniform(0, 10);
    p.blurSigma = r.uniform(0, 1.6) * scale;
    p.brightness = r.uniform(-35, 35);
    p.contrast = heldOut ? r.uniform(0.55, 0.7) : r.uniform(0.7, 1.25);
    p.warmth = p.grey ? 0 : r.uniform(-0.5, 0.5);
    p.vignette = r.uniform(0, 0.6);
    p.illumination = heldOut ? r.uniform(0.4, 0.55) : r.uniform(0, 0.35);
    p.illuminationAngle = r.uniform(0, 360);
    return p;
}

} // namespace

SynthEyeParams randomParams(std::uint64_t seed, SynthEyeSide eyeSide, int width, int height, SynthLook look) {
    // classic leaves the switch and falls through to classicParams, as does any value outside the
    // three enumerators.
    switch (look) {
    case SynthLook::classic:
        break;
    case SynthLook::closeUp:
        return closeUpParams(seed, eyeSide, width, height, false);
    case SynthLook::closeUpHeldOut:
        return closeUpParams(seed, eyeSide, width, height, true);
    }
    return classicParams(seed, eyeSide, width, height);
}

// Throws on the first failed check, naming the field. Some bounds depend on fields checked before
// them, such as the pupil bounds using irisRadius.
void validateParams(const SynthEyeParams& p) {
    requireRange("width", p.width, 16, 20000);
    requireRange("height", p.height, 16, 20000);
    // The product is at most 64 million: 8000 × 8000 passes, 8001 × 8000 does not.
    if (static_cast<long long>(p.width) * p.height > 64'000'000)
        invalid("width", "width x height must be at most 64000000 pixels");
    requireRange("irisCenterX", p.irisCenterX, 0, p.width - 1);
    requireRange("irisCenterY", p.irisCenterY, 0, p.height - 1);
    // The iris may reach well beyond the frame, up to twice its larger side.
    requireRange("irisRadius", p.irisRadius, 4, 2.0 * std::max(p.width, p.height));
    requireRange("pupilMajorAxis", p.pupilMajorAxis, 1, 2 * p.irisRadius);
    requireRange("pupilMinorAxis", p.pupilMinorAxis, 1, p.pupilMajorAxis);
    requireRange("pupilOffset", p.pupilOffset, 0, p.irisRadius);
    // Angles may wind several turns; truthOf wraps them.
    requireRange("pupilOffsetAngle", p.pupilOffsetAngle, -3600, 3600);
    requireRange("pupilAngle", p.pupilAngle, -3600, 3600);
    for (std::size_t i = 0; i < p.borderBumps.size(); ++i) {
        const std::string name = "borderBumps[" + std::to_string(i) + "]";
        requireRange(name + ".clockHour", p.borderBumps[i].clockHour, 0, 12);
        requireRange(name + ".depthPercent", p.borderBumps[i].depthPercent, 0, 50);
        requireRange(name + ".widthDegrees", p.borderBumps[i].widthDegrees, 1, 360);
    }
    // The same reach that the generators keep under 0.85 radius (close-ups can reach about 0.87
    // radius without bumps) must stay under 0.95 of the radius here.
    if (pupilReach(p) > 0.95 * p.irisRadius)
        invalid(
            "pupilOffset",
            "the pupil (offset, half major axis and protrusions) must stay within 0.95 of the iris radius");
    if (p.collaretteRadius != 0) {
        // The zigzag and the bulge must keep the ring between pupil and iris border.
        const double irregularity = std::clamp(p.collaretteIrregularity, 0.0, 0.2);
        requireRange("collaretteRadius", p.collaretteRadius, pupilReach(p) / (1 - irregularity),
                     p.irisRadius / (1 + irregularity));
        requireRange("collaretteBulgePercent", p.collaretteBulgePercent, 0,
                     (p.irisRadius / p.collaretteRadius - 1 - irregularity) * 100);
    }
    requireRange("collaretteBrightness", p.collaretteBrightness, -100, 100);
    requireRange("collaretteIrregularity", p.collaretteIrregularity, 0, 0.2);
    requireRange("collaretteBulgeClockHour", p.collaretteBulgeClockHour, 0, 12);
    requireRange("collaretteBulgeWidthDegrees", p.collaretteBulgeWidthDegrees, 1, 360);
    requireRange("irisHue", p.irisHue, -3600, 3600);
    requireRange("irisSaturation", p.irisSaturation, 0, 1);
    requireRange("irisValue", p.irisValue, 0, 1);
    requireRange("pupillaryZoneFactor", p.pupillaryZoneFactor, 0.2, 3);
    requireRange("textureStrength", p.textureStrength, 0, 2);
    requireRange("cryptCount", p.cryptCount, 0, 200);
    requireRange("limbusDarkness", p.limbusDarkness, 0, 1);
    requireRange("limbusWidth", p.limbusWidth, 0.01, 0.5);
    requireRange("ruffWidth", p.ruffWidth, 0, 0.2);
    requireRange("ruffDarkness", p.ruffDarkness, 0, 1);
    requireRange("pupilBrightness", p.pupilBrightness, 0, 255);
    requireRange("scleraBrightness", p.scleraBrightness, 0, 255);
    requireRange("scleraVessels", p.scleraVessels, 0, 1);
    requireRange("vignette", p.vignette, 0, 1);
    requireRange("skinTint", p.skinTint, 0, 1);
    requireRange("skinTone", p.skinTone, 0, 1);
    requireRange("upperLidCover", p.upperLidCover, 0, 1);
    requireRange("lowerLidCover", p.lowerLidCover, 0, 1);
    requireRange("highlightX", p.highlightX, -1e6, 1e6);
    requireRange("highlightY", p.highlightY, -1e6, 1e6);
    requireRange("highlightRadius", p.highlightRadius, 0, 2.0 * std::max(p.width, p.height));
    requireRange("highlightIntensity", p.highlightIntensity, 0, 1);
    // At most 16 extra highlights are allowed; each one gets the same checks as the main
    // highlight.
    if (p.extraHighlights.size() > 16)
        invalid("extraHighlights", "at most 16");
    for (std::size_t i = 0; i < p.extraHighlights.size(); ++i) {
        const std::string name = "extraHighlights[" + std::to_string(i) + "]";
        requireRange(name + ".x", p.extraHighlights[i].x, -1e6, 1e6);
        requireRange(name + ".y", p.extraHighlights[i].y, -1e6, 1e6);
        requireRange(name + ".radius", p.extraHighlights[i].radius, 0, 2.0 * std::max(p.width, p.height));
        requireRange(name + ".intensity", p.extraHighlights[i].intensity, 0, 1);
    }
    requireRange("lashes", p.lashes, 0, 1);
    requireRange("noiseSigma", p.noiseSigma, 0, 64);
    requireRange("blurSigma", p.blurSigma, 0, 50);
    requireRange("brightness", p.brightness, -255, 255);
    requireRange("contrast", p.contrast, 0.05, 4);
    requireRange("warmth", p.warmth, -1, 1);
    requireRange("illumination", p.illumination, 0, 0.9);
    requireRange("illuminationAngle", p.illuminationAngle, -3600, 3600);
}

// The pupil centre comes from offset and angle, with y pointing down. For example, iris (320,
// 240), offset 10 and angle 90 give (320, 230). For a 66.67/53.33 pupil in a radius-100 iris,
// pupilIrisRatio is 60 / 200 × 100 = 30 and ellipseness is 80.
SynthEyeTruth truthOf(const SynthEyeParams& p) {
    SynthEyeTruth t;
    t.eyeSide = p.eyeSide;
    t.width = p.width;
    t.height = p.height;
    t.irisCenterX = p.irisCenterX;
    t.irisCenterY = p.irisCenterY;
    t.irisRadius = p.irisRadius;
    const double a = p.pupilOffsetAngle * kPi / 180;
    t.pupilCenterX = p.irisCenterX + p.pupilOffset * std::cos(a);
    t.pupilCenterY = p.irisCenterY - p.pupilOffset * std::sin(a);
    t.pupilMajorAxis = p.pupilMajorAxis;
    t.pupilMinorAxis = p.pupilMinorAxis;
    t.pupilAngle = wrapDegrees(p.pupilAngle, 180);
    t.collaretteRadius = p.collaretteRadius;
    // A bulge is reported only when there is a collarette to carry it; otherwise the truth keeps
    // its own defaults.
    if (p.collaretteRadius > 0 && p.collaretteBulgePercent > 0) {
        t.collaretteBulgePercent = p.collaretteBulgePercent;
        t.collaretteBulgeClockHour = p.collaretteBulgeClockHour;
    }
    t.pupilIrisRatio = (p.pupilMajorAxis + p.pupilMinorAxis) / 2 / (2 * p.irisRadius) * 100;
    t.decentration = p.pupilOffset / p.irisRadius * 100;
    // With no offset, the angle has no meaning and is reported as 0.
    t.decentrationAngle = p.pupilOffset > 0 ? wrapDegrees(p.pupilOffsetAngle, 360) : 0;
    t.ellipseness = p.pupilMinorAxis / p.pupilMajorAxis * 100;
    for (const SynthBorderBump& b : p.borderBumps)
        (b.kind == SynthBumpKind::flattening ? t.flattenings : t.protrusions).push_back(b);
    t.nasalCorner = p.nasalCorner;
    return t;
}

nlohmann::ordered_json toJson(const SynthEyeTruth& t) {
    // The truth keys are written in this fixed order.
    return {{"eyeSide", eyeSideName(t.eyeSide)},
            {"width", t.width},
            {"height", t.height},
            {"irisCenterX", t.irisCenterX},
            {"irisCenterY", t.irisCenterY},
            {"irisRadius", t.irisRadius},
            {"pupilCenterX", t.pupilCenterX},
            {"pupilCenterY", t.pupilCenterY},
            {"pupilMajorAxis", t.pupilMajorAxis},
            {"pupilMinorAxis", t.pupilMinorAxis},
            {"pupilAngle", t.pupilAngle},
            {"collaretteRadius", t.collaretteRadius},
            {"collaretteBulgePercent", t.collaretteBulgePercent},
            {"collaretteBulgeClockHour", t.collaretteBulgeClockHour},
            {"pupilIrisRatio", t.pupilIrisRatio},
            {"decentration", t.decentration},
            {"decentrationAngle", t.decentrationAngle},
            {"ellipseness", t.ellipseness},
            {"flattenings", bumpsToJson(t.flattenings)},
            {"protrusions", bumpsToJson(t.protrusions)},
            {"nasalCorner", t.nasalCorner}};
}

nlohmann::ordered_json toJson(const SynthEyeParams& params) {
    // The keys come out in forEachField's order because ordered_json keeps insertion order.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    forEachField(params, FieldWriter{out});
    return out;
}

SynthEyeParams paramsFromJson(const nlohmann::json& json) {
    if (!json.is_object())
        throw std::invalid_argument("parameters must be a JSON object");
    // width, height and eyeSide are read first because the defaults depend on them. They are
    // range-checked before defaultParams, so defaults are never derived from an unusable size.
    SynthEyeParams probe;
    FieldReader reader{json};
    reader("width", probe.width);
    reader("height", probe.height);
    reader("eyeSide", probe.eyeSide);
    requireRange("width", probe.width, 16, 20000);
    requireRange("height", probe.height, 16, 20000);
    // For {"width": 320, "height": 240}, the iris sits at (159.5, 119.5) with radius min(112,
    // 148.8) = 112.
    SynthEyeParams p = defaultParams(probe.width, probe.height, probe.eyeSide);

    std::vector<std::string> known;
    // The generic lambda only collects key names, so the known set always matches forEachField.
    forEachField(p, [&](const char* key, auto&) { known.emplace_back(key); });
    // Unknown top-level keys are rejected before any other field is read.
    for (const auto& item : json.items())
        if (std::find(known.begin(), known.end(), item.key()) == known.end())
            invalid(item.key(), "unknown parameter");
    // All fields are read again, including width, height and eyeSide; validation then catches
    // bounds that involve more than one field.
    forEachField(p, reader);
    validateParams(p);
    return p;
}

} // namespace oravel
