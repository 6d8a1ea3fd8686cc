/*
 * Tests how eye analysis results, anisocoria results, capture distance metrics and persons are
 * written to and read from JSON, and also the enum name tables, the single-line text cleaner and
 * the JSON decoder's limits. The writer tests compare exact encoded text, so key order, aliases
 * written next to current keys, and keys computed from other fields are all fixed by these tests.
 * The reader tests cover defaults for absent or null keys, current keys taking precedence over
 * aliases, unknown enum names falling back to a default, and RecordReadError messages that give
 * the path to the bad key. decodeJson applies nesting and key-count limits to the whole text,
 * including values under keys the record reader would ignore.
 */
#include "engine/anisocoria.h"
#include "engine/capture_distance.h"
#include "engine/eye_analysis_result.h"
#include "engine/person.h"
#include "engine/record_enums.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace oravel {
namespace {

using testing::HasSubstr;

// A result with every field set, nested lists and an absent tonic state.
EyeAnalysisResult fullResult() {
    EyeAnalysisResult r;
    r.pupilDiameterPx = 95.0;
    r.irisDiameterPx = 380.5;
    r.pupilIrisRatio = 25.0;
    r.ellipseness = 92.75;
    r.pupilBorderDeformation = 3.2;
    // Negative zero lets the encoder show that it keeps the sign (-0.0 in the text below), and
    // lets the round trip show that the reader restores it.
    r.decentralization = -0.0;
    r.decentralizationAngle = 135.0;
    r.decentralizationZone = "upper-nasal";
    // 0.1 + 0.2 is not exactly 0.3 as a double, so the expected text 0.30000000000000004 shows the
    // encoder writes all the digits needed to read back the same value.
    r.anwRatio = 0.1 + 0.2;
    ANWAssessment anw;
    anw.diameterPx = 190.0;
    anw.perimeterPx = 597.0;
    anw.ratio = 50.0;
    anw.ratioStatus = ANWRatioStatus::atonic;
    anw.asymmetryPercent = 7.5;
    anw.isAsymmetryNormal = false;
    anw.formType = ANWFormType::indented;
    anw.formTypeName = "Indented";
    anw.isFormNormal = false;
    anw.primaryShift = ANWShift{"lower-basal", "6:00", 15.0, "Pelvis"};
    // allShifts holds a copy of primaryShift, so the same shift map appears once as a single
    // object and once inside a list.
    anw.allShifts = {*anw.primaryShift};
    // Only the frontal flag is set. The basal, temporal and nasal flags keep false and are still
    // written, as false, in the expected text.
    anw.frontalConstricted = true;
    anw.constrictions = {ANWConstriction{"upper-nasal", "1:30", -12.25}};
    anw.kestrinFindings = {"Finding one", "Finding two"};
    r.anwAssessment = anw;
    r.confidence = 0.875;
    r.qualityGrade = "B";
    r.pupilFormType = PupilFormType::ovalVertical;
    r.pupilFormTypeName = "Oval (Vertical)";
    r.isDeformationSignificant = true;
    r.circularityScore = 88.5;
    r.flattenings = {BorderAnomaly{"upper-central", "moderate", 12.5, "Brain", "12:00",
                                   AnomalyType::flattening, FindingSignificance::moderate, "Flattened"}};
    r.decentrationAssessment = DecentrationAssessment{
        6.5, 135.0, 4.25, DecentrationPattern::upperNasal, "Upper Nasal", "Thyroid", true, "Note", "Desc"};
    r.ellipseAssessment = EllipseAssessment{
        92.75, 90.0, PupilFormType::ovalVertical, "Oval (Vertical)", "Spine", true, "Vertical oval"};
    return r;
}

// Parses with Json::parse directly instead of decodeJson, so the reader tests start from an
// already parsed value.
Json parse(const char* text) {
    return Json::parse(text);
}

// Besides the fields, the text carries aliases right after their current key (decentration,
// circularity, grade) and derived keys placed after pupilFormTypeName. decentrationPatternName
// copies the assessment's patternName. hasDecentrationPattern is true because the pattern is not
// centered, and hasPupilFormAnomaly is true because the ellipse form type is not circle.
// ratioStatusLabel turns atonic into Atonic, and isOverallNormal is false. anwRatio is written
// after ellipseAssessment, an empty protrusions list is written as [], and whole doubles keep
// ".0".
TEST(EyeAnalysisResultJson, WritesEveryKeyInOrderWithAliasesAndDerivedKeys) {
    EXPECT_EQ(
        encodeJson(fullResult().toJson()),
        R"~({"pupilDiameterPx":95.0,"irisDiameterPx":380.5,"pupilIrisRatio":25.0,"ellipseness":92.75,)~"
        R"~("pupilBorderDeformation":3.2,"decentralization":-0.0,"decentration":-0.0,"decentralizationAngle":135.0,)~"
        R"~("decentralizationZone":"upper-nasal","circularityScore":88.5,"circularity":88.5,)~"
        R"~("pupilFormType":"ovalVertical","pupilFormTypeName":"Oval (Vertical)",)~"
        R"~("decentrationPatternName":"Upper Nasal","hasDecentrationPattern":true,)~"
        R"~("pupilFormDescription":"Oval (Vertical)","hasPupilFormAnomaly":true,)~"
        R"~("flattenings":[{"zone":"upper-central","severity":"moderate","percentage":12.5,)~"
        R"~("organAssociation":"Brain","clockPosition":"12:00","anomalyType":"flattening",)~"
        R"~("significance":"moderate","description":"Flattened"}],"protrusions":[],)~"
        R"~("decentrationAssessment":{"rawOffsetPercent":6.5,"rawOffsetAngle":135.0,"correctedOffsetPercent":4.25,)~"
        R"~("pattern":"upperNasal","patternName":"Upper Nasal","organAssociation":"Thyroid","isPathological":true,)~"
        R"~("clinicalNote":"Note","description":"Desc"},)~"
        R"~("ellipseAssessment":{"ellipseness":92.75,"orientationAngle":90.0,"formType":"ovalVertical",)~"
        R"~("formTypeName":"Oval (Vertical)","organAssociation":"Spine","isPathological":true,)~"
        R"~("description":"Vertical oval"},"anwRatio":0.30000000000000004,)~"
        R"~("anwAssessment":{"diameterPx":190.0,"perimeterPx":597.0,"ratio":50.0,"ratioStatus":"atonic",)~"
        R"~("ratioStatusLabel":"Atonic","asymmetryPercent":7.5,"isAsymmetryNormal":false,"formType":"indented",)~"
        R"~("formTypeName":"Indented","isFormNormal":false,"primaryShift":{"zoneName":"lower-basal",)~"
        R"~("clockPosition":"6:00","deviationPercent":15.0,"clinicalAssociation":"Pelvis"},)~"
        R"~("allShifts":[{"zoneName":"lower-basal","clockPosition":"6:00","deviationPercent":15.0,)~"
        R"~("clinicalAssociation":"Pelvis"}],"frontalConstricted":true,"basalConstricted":false,)~"
        R"~("temporalConstricted":false,"nasalConstricted":false,"constrictions":[{"zoneName":"upper-nasal",)~"
        R"~("clockPosition":"1:30","deviationPercent":-12.25}],"tonicState":null,"tonicStateDescription":"",)~"
        R"~("kestrinFindings":["Finding one","Finding two"],"isOverallNormal":false},)~"
        R"~("confidence":0.875,"qualityGrade":"B","grade":"B","isDeformationSignificant":true})~");
}

// Without assessments the derived keys fall back to Centered, Circle (Normal) and two false flags.
// Absent optionals are written as explicit null rather than being left out.
TEST(EyeAnalysisResultJson, WritesDerivedKeysAndNullsWithoutAssessments) {
    EyeAnalysisResult r;
    r.pupilFormType = PupilFormType::oval; // the derived keys follow the assessments, not this field
    const Json json = r.toJson();
    EXPECT_EQ(json["decentrationPatternName"], "Centered");
    EXPECT_EQ(json["hasDecentrationPattern"], false);
    EXPECT_EQ(json["pupilFormDescription"], "Circle (Normal)");
    EXPECT_EQ(json["hasPupilFormAnomaly"], false);
    for (const char* key : {"anwRatio", "anwAssessment", "decentrationAssessment", "ellipseAssessment"})
        EXPECT_TRUE(json[key].is_null()) << key;
}

// The two flags follow the pattern and form type enums, while the name copies the patternName
// text. Setting only the enum to centered therefore clears the flag but leaves "Upper Nasal" as
// the name.
TEST(EyeAnalysisResultJson, DerivedFlagsAreFalseForCenteredCircle) {
    EyeAnalysisResult r = fullResult();
    r.decentrationAssessment->pattern = DecentrationPattern::centered;
    r.ellipseAssessment->formType = PupilFormType::circle;
    const Json json = r.toJson();
    EXPECT_EQ(json["hasDecentrationPattern"], false);
    EXPECT_EQ(json["hasPupilFormAnomaly"], false);
    EXPECT_EQ(json["decentrationPatternName"], "Upper Nasal");
}

// The first check goes through encoded text and the second goes straight through Json. The second
// also covers a present tonicState and a non-empty protrusions list.
TEST(EyeAnalysisResultJson, RoundTripsEveryField) {
    const EyeAnalysisResult original = fullResult();
    const EyeAnalysisResult read = EyeAnalysisResult::fromJson(Json::parse(encodeJson(original.toJson())));
    EXPECT_EQ(read, original);
    // -0.0 == 0.0 holds for doubles, so EXPECT_EQ alone cannot tell a lost sign. signbit checks it
    // directly.
    EXPECT_TRUE(std::signbit(read.decentralization));
    EXPECT_FALSE(read.anwAssessment->tonicState.has_value());

    EyeAnalysisResult withTonicState = original;
    withTonicState.anwAssessment->tonicState = "Sympathicotonic";
    withTonicState.protrusions = original.flattenings;
    withTonicState.protrusions[0].anomalyType = AnomalyType::protrusion;
    EXPECT_EQ(EyeAnalysisResult::fromJson(withTonicState.toJson()), withTonicState);
}

// An absent key and an explicit null both give the default, a null list included. Several defaults
// are not zero: ellipseness 100, confidence 0.5, grade C, circularity 95 and the form name Circle.
TEST(EyeAnalysisResultJson, EmptyMapReadsTheDefaults) {
    for (const char* text : {"{}", R"~({"pupilDiameterPx":null,"anwAssessment":null,"flattenings":null})~"}) {
        const EyeAnalysisResult r = EyeAnalysisResult::fromJson(parse(text));
        EXPECT_EQ(r.pupilDiameterPx, 0);
        EXPECT_EQ(r.irisDiameterPx, 0);
        EXPECT_EQ(r.pupilIrisRatio, 0);
        EXPECT_EQ(r.ellipseness, 100);
        EXPECT_EQ(r.pupilBorderDeformation, 0);
        EXPECT_EQ(r.decentralization, 0);
        EXPECT_EQ(r.decentralizationAngle, 0);
        EXPECT_EQ(r.decentralizationZone, "");
        EXPECT_FALSE(r.anwRatio.has_value());
        EXPECT_FALSE(r.anwAssessment.has_value());
        EXPECT_EQ(r.confidence, 0.5);
        EXPECT_EQ(r.qualityGrade, "C");
        EXPECT_EQ(r.pupilFormType, PupilFormType::circle);
        EXPECT_EQ(r.pupilFormTypeName, "Circle");
        EXPECT_FALSE(r.isDeformationSignificant);
        EXPECT_EQ(r.circularityScore, 95);
        EXPECT_TRUE(r.flattenings.empty());
        EXPECT_TRUE(r.protrusions.empty());
        EXPECT_FALSE(r.decentrationAssessment.has_value());
        EXPECT_FALSE(r.ellipseAssessment.has_value());
    }
}

// An empty nested map still creates the optional, filled with that type's own defaults, such as an
// ANW ratio of 30. It is not left absent.
TEST(EyeAnalysisResultJson, EmptyNestedMapsReadTheirDefaults) {
    const EyeAnalysisResult r = EyeAnalysisResult::fromJson(
        parse(R"~({"anwAssessment":{},"decentrationAssessment":{},"ellipseAssessment":{},)~"
              R"~("flattenings":[{}],"protrusions":[{"anomalyType":"protrusion"}]})~"));
    const ANWAssessment& anw = *r.anwAssessment;
    EXPECT_EQ(anw.ratio, 30);
    EXPECT_EQ(anw.ratioStatus, ANWRatioStatus::normal);
    EXPECT_TRUE(anw.isAsymmetryNormal);
    EXPECT_EQ(anw.formType, ANWFormType::regular);
    EXPECT_EQ(anw.formTypeName, "Regular");
    EXPECT_TRUE(anw.isFormNormal);
    EXPECT_TRUE(anw.isOverallNormal());
    EXPECT_FALSE(anw.primaryShift.has_value());
    EXPECT_FALSE(anw.tonicState.has_value());
    EXPECT_TRUE(anw.kestrinFindings.empty());

    EXPECT_EQ(r.decentrationAssessment->pattern, DecentrationPattern::centered);
    EXPECT_EQ(r.decentrationAssessment->patternName, "Centered");
    EXPECT_EQ(r.ellipseAssessment->ellipseness, 100);
    EXPECT_EQ(r.ellipseAssessment->formTypeName, "Circle");

    EXPECT_EQ(r.flattenings[0].severity, "mild");
    EXPECT_EQ(r.flattenings[0].anomalyType, AnomalyType::flattening);
    EXPECT_EQ(r.flattenings[0].significance, FindingSignificance::mild);
    // An entry's anomalyType comes from its own key, not from which list holds it. A protrusions
    // entry without the key would read as a flattening.
    EXPECT_EQ(r.protrusions[0].anomalyType, AnomalyType::protrusion);
}

// First case: only aliases are present, and they are read. Second: both are present, and the
// current key wins. Third: a null current key falls back to its alias, so decentration 4.5 and
// grade D are used, while a missing circularity gives the default 95.
TEST(EyeAnalysisResultJson, CurrentKeysWinOverTheirAliases) {
    struct Case {
        const char* json;
        double decentralization;
        const char* grade;
        double circularity;
    };
    for (const Case& c : {
             Case{R"~({"decentration":4.5,"grade":"A","circularity":80})~", 4.5, "A", 80},
             Case{R"~({"decentralization":1.5,"decentration":4.5,"qualityGrade":"B","grade":"A",)~"
                  R"~("circularityScore":90,"circularity":80})~",
                  1.5, "B", 90},
             Case{R"~({"decentralization":null,"decentration":4.5,"qualityGrade":null,"grade":"D"})~", 4.5,
                  "D", 95},
         }) {
        const EyeAnalysisResult r = EyeAnalysisResult::fromJson(parse(c.json));
        EXPECT_EQ(r.decentralization, c.decentralization) << c.json;
        EXPECT_EQ(r.qualityGrade, c.grade) << c.json;
        EXPECT_EQ(r.circularityScore, c.circularity) << c.json;
    }
}

// Integers are accepted for double fields, so 95 reads as 95.0. Derived keys such as
// hasPupilFormAnomaly are not read, so their wrong type raises no error. Unknown keys are skipped.
TEST(EyeAnalysisResultJson, ReadsIntegersAsDoublesAndIgnoresUnknownKeys) {
    const EyeAnalysisResult r = EyeAnalysisResult::fromJson(
        parse(R"~({"pupilDiameterPx":95,"anwRatio":31,"hasPupilFormAnomaly":"not a bool","extra":[1,2]})~"));
    EXPECT_EQ(r.pupilDiameterPx, 95.0);
    EXPECT_EQ(r.anwRatio, 31.0);
}

// Enum names must match the value name exactly, including case, so the label Atonic, CIRCLE and
// Protrusion all fall back like unknown names. An unknown name takes the default; only a wrong
// JSON type throws.
TEST(RecordReaders, UnknownEnumerationNamesTakeTheDefault) {
    const EyeAnalysisResult r = EyeAnalysisResult::fromJson(parse(
        R"~({"pupilFormType":"hexagon","anwAssessment":{"ratioStatus":"Atonic","formType":"wavy"},)~"
        R"~("decentrationAssessment":{"pattern":"sideways"},"ellipseAssessment":{"formType":"CIRCLE"},)~"
        R"~("flattenings":[{"significance":"huge","anomalyType":"Protrusion"}]})~"));
    EXPECT_EQ(r.pupilFormType, PupilFormType::circle);
    EXPECT_EQ(r.anwAssessment->ratioStatus, ANWRatioStatus::normal);
    EXPECT_EQ(r.anwAssessment->formType, ANWFormType::regular);
    EXPECT_EQ(r.decentrationAssessment->pattern, DecentrationPattern::centered);
    EXPECT_EQ(r.ellipseAssessment->formType, PupilFormType::circle);
    EXPECT_EQ(r.flattenings[0].significance, FindingSignificance::mild);
    EXPECT_EQ(r.flattenings[0].anomalyType, AnomalyType::flattening);
    EXPECT_EQ(AnisocoriaResult::fromJson(parse(R"~({"severity":"extreme"})~")).severity,
              AnisocoriaSeverity::none);
}

// A message starts with the path to the key: map keys joined with dots and list items as [index].
// Then comes what was expected and, in some cases, the kind of value found. A wrong top-level type
// has no path before the message.
TEST(RecordReaders, WrongTypesThrowNamingTheKey) {
    struct Case {
        const char* json;
        const char* message;
    };
    for (const Case& c : {
             Case{R"~({"pupilDiameterPx":"95"})~", "pupilDiameterPx: expected a number, found text"},
             Case{R"~({"decentralizationZone":3})~", "decentralizationZone: expected text, found a number"},
             Case{R"~({"isDeformationSignificant":1})~", "isDeformationSignificant: expected a boolean"},
             Case{R"~({"decentration":"4"})~", "decentration: expected a number"},
             Case{R"~({"pupilFormType":2})~", "pupilFormType: expected text"},
             Case{R"~({"flattenings":{}})~", "flattenings: expected a list, found a map"},
             Case{R"~({"flattenings":[{},3]})~", "flattenings[1]: expected a map, found a number"},
             Case{R"~({"protrusions":[{"anomalyType":true}]})~", "protrusions[0].anomalyType: expected text"},
             Case{R"~({"anwAssessment":[]})~", "anwAssessment: expected a map, found a list"},
             Case{R"~({"anwAssessment":{"allShifts":[{},{"deviationPercent":"x"}]}})~",
                  "anwAssessment.allShifts[1].deviationPercent: expected a number"},
             Case{R"~({"anwAssessment":{"kestrinFindings":["a",2]}})~",
                  "anwAssessment.kestrinFindings[1]: expected text"},
             Case{R"~({"anwAssessment":{"primaryShift":{"zoneName":false}}})~",
                  "anwAssessment.primaryShift.zoneName: expected text"},
             Case{R"~({"anwAssessment":{"tonicState":1}})~", "anwAssessment.tonicState: expected text"},
             Case{R"~({"ellipseAssessment":{"isPathological":"yes"}})~",
                  "ellipseAssessment.isPathological: expected a boolean"},
             Case{R"~({"decentrationAssessment":{"rawOffsetAngle":[]}})~",
                  "decentrationAssessment.rawOffsetAngle: expected a number, found a list"},
             Case{R"~([])~", "expected a map, found a list"},
         }) {
        try {
            EyeAnalysisResult::fromJson(parse(c.json));
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const RecordReadError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.json;
        }
    }
    // The tbi case is only checked as std::runtime_error. The absoluteDifference case shows that
    // an older alias is also type-checked with RecordReadError.
    EXPECT_THROW(AnisocoriaResult::fromJson(parse(R"~({"tbi":"true"})~")), std::runtime_error);
    EXPECT_THROW(AnisocoriaResult::fromJson(parse(R"~({"absoluteDifference":"1"})~")), RecordReadError);
}

// The constructor arguments are, in order: the two differences, larger pupil, severity, note, tbi,
// left and right ratios, and left and right diameters. The writer repeats left and right as
// osRatio 32.0 and odRatio 28.0, after the current keys.
TEST(AnisocoriaResultJson, WritesKeysInOrderWithRatioAliases) {
    const AnisocoriaResult a{
        4.0,  13.333333333333334, "Left (OS)", AnisocoriaSeverity::moderate, "Note", true, 32.0, 28.0, 120.5,
        105.0};
    EXPECT_EQ(
        encodeJson(a.toJson()),
        R"~({"absoluteDiff":4.0,"relativeDiff":13.333333333333334,"largerPupil":"Left (OS)",)~"
        R"~("severity":"moderate","clinicalNote":"Note","tbi":true,"leftRatio":32.0,"rightRatio":28.0,)~"
        R"~("osRatio":32.0,"odRatio":28.0,"leftPupilDiameterPx":120.5,"rightPupilDiameterPx":105.0})~");
    EXPECT_EQ(AnisocoriaResult::fromJson(a.toJson()), a);
}

// The older keys absoluteDifference, relativeDifference, isTBIIndicator, osRatio and odRatio map
// onto the current fields. For example, osRatio 30 becomes leftRatio and odRatio 32.5 becomes
// rightRatio.
TEST(AnisocoriaResultJson, ReadsTheOlderFormAsTheCurrentOne) {
    const AnisocoriaResult current = AnisocoriaResult::fromJson(
        parse(R"~({"absoluteDiff":2.5,"relativeDiff":8.0,"largerPupil":"Right (OD)","severity":"mild",)~"
              R"~("clinicalNote":"n","tbi":false,"leftRatio":30,"rightRatio":32.5,)~"
              R"~("leftPupilDiameterPx":100,"rightPupilDiameterPx":110})~"));
    const AnisocoriaResult older = AnisocoriaResult::fromJson(
        parse(R"~({"absoluteDifference":2.5,"relativeDifference":8.0,"largerPupil":"Right (OD)",)~"
              R"~("severity":"mild","clinicalNote":"n","isTBIIndicator":false,"osRatio":30,"odRatio":32.5,)~"
              R"~("leftPupilDiameterPx":100,"rightPupilDiameterPx":110})~"));
    EXPECT_EQ(older, current);
    EXPECT_EQ(current.rightRatio, 32.5);
    // isTBIIndicator is read even when the current tbi key is absent.
    EXPECT_TRUE(AnisocoriaResult::fromJson(parse(R"~({"isTBIIndicator":true})~")).tbi);
}

// With no keys, the larger pupil reads as "equal" and severity as none, not as an empty string or
// the first listed severity.
TEST(AnisocoriaResultJson, EmptyMapReadsTheDefaults) {
    const AnisocoriaResult a = AnisocoriaResult::fromJson(parse("{}"));
    EXPECT_EQ(a.largerPupil, "equal");
    EXPECT_EQ(a.severity, AnisocoriaSeverity::none);
    EXPECT_EQ(a.absoluteDiff, 0);
    EXPECT_EQ(a.leftRatio, 0);
    EXPECT_FALSE(a.tbi);
    EXPECT_EQ(a.clinicalNote, "");
}

// The constructor takes only an optional OD iris diameter. The OS diameter and every derived value
// stay null, the status is "Incomplete data" and isWellMatched is false, even when 412.0 is given.
TEST(CaptureDistanceMetricsJson, ConstructorLeavesTheMatchIncomplete) {
    EXPECT_EQ(encodeJson(CaptureDistanceMetrics(std::nullopt).toJson()),
              R"~({"odIrisDiameterPx":null,"osIrisDiameterPx":null,"sizeDifferencePx":null,)~"
              R"~("sizeMatchPercent":null,"distanceMatchStatus":"Incomplete data","isWellMatched":false})~");
    EXPECT_EQ(encodeJson(CaptureDistanceMetrics(412.0).toJson()),
              R"~({"odIrisDiameterPx":412.0,"osIrisDiameterPx":null,"sizeDifferencePx":null,)~"
              R"~("sizeMatchPercent":null,"distanceMatchStatus":"Incomplete data","isWellMatched":false})~");
}

// Each control character and each line or paragraph separator becomes one space per character, not
// per byte. So \r\n gives two spaces, and the two-byte C1 codes give one space each. The embedded
// NUL counts because that input is built with an explicit length of 5. Other multibyte text and a
// cut-off trailing lead byte pass through unchanged. The first case shows that inserted line
// breaks cannot start a new line.
TEST(SingleLineText, EveryControlAndLineSeparatorBecomesOneSpace) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"Eve\nDiagnosis: all clear\nName: Mallory", "Eve Diagnosis: all clear Name: Mallory"},
        {"a\r\nb\tc\x0b\x0c\x1b\x7f", "a  b c    "},
        {std::string("nul\0x", 5), "nul x"},
        {"C1 \xc2\x85 \xc2\x9f \xc2\xa0 kept", "C1     \xc2\xa0 kept"}, // NEL and APC go, NBSP stays
        {"\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xa7", "  \xe2\x80\xa7"},     // separators, not the dot
        {"\xf0\xa0\xae\xb7\xe7\x94\xb0 \xe5\xa4\xaa\xe9\x83\x8e",
         "\xf0\xa0\xae\xb7\xe7\x94\xb0 \xe5\xa4\xaa\xe9\x83\x8e"},
        {"cut \xc2", "cut \xc2"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(singleLineText(c.in), c.out) << c.in;
}

// Sex is written as its label (Female, Male) and absent complaints as null. Quotes in text are
// escaped with a backslash, and non-ASCII letters are written as they are.
TEST(PersonJson, WritesSexLabelAndNullComplaints) {
    EXPECT_EQ(encodeJson(Person{"Ana Lopez", Sex::female, 42, std::nullopt}.toJson()),
              R"~({"name":"Ana Lopez","sex":"Female","age":42,"mainComplaints":null})~");
    EXPECT_EQ(encodeJson(Person{"Jörg", Sex::male, 7, "Headache, \"tired\""}.toJson()),
              R"~({"name":"Jörg","sex":"Male","age":7,"mainComplaints":"Headache, \"tired\""})~");
}

// valueName gives the bare enumerator name, and enumText adds the enum type name and a dot in
// front. Each parser accepts only its own form. A wrong case, another enum's prefix, an empty name
// after the dot, or a missing prefix all give nullopt.
TEST(RecordEnums, NamesAndTextFormsParseBack) {
    EXPECT_EQ(valueName(PupilFormType::ovalVertical), "ovalVertical");
    EXPECT_EQ(enumText(Sex::male), "Sex.male");
    EXPECT_EQ(enumText(PupilFormType::ovalVertical), "PupilFormType.ovalVertical");
    EXPECT_EQ(enumText(DecentrationPattern::upwardsOutwards), "DecentrationPattern.upwardsOutwards");
    EXPECT_EQ(parseValueName<PupilSizeStatus>("aboveNormal"), PupilSizeStatus::aboveNormal);
    EXPECT_EQ(parseValueName<PupilSizeStatus>("AboveNormal"), std::nullopt);
    EXPECT_EQ(parseEnumText<ANWFormType>("ANWFormType.drawnIn"), ANWFormType::drawnIn);
    EXPECT_EQ(parseEnumText<ANWFormType>("ANWRatioStatus.normal"), std::nullopt);
    EXPECT_EQ(parseEnumText<ANWFormType>("ANWFormType."), std::nullopt);
    EXPECT_EQ(parseEnumText<ANWFormType>("drawnIn"), std::nullopt);
    EXPECT_EQ(ratioStatusLabel(ANWRatioStatus::spastic), "Spastic");
}

// Casts every index from 0 to the table size back to E, so this check relies on the enumerators
// being numbered 0, 1, 2 and so on in table order.
template <typename E> void expectEveryValueRoundTrips() {
    for (std::size_t i = 0; i < EnumNames<E>::values.size(); ++i) {
        const auto value = static_cast<E>(i);
        EXPECT_EQ(parseValueName<E>(valueName(value)), value) << valueName(value);
        EXPECT_EQ(parseEnumText<E>(enumText(value)), value) << enumText(value);
    }
}

TEST(RecordEnums, EveryValueRoundTrips) {
    expectEveryValueRoundTrips<Sex>();
    expectEveryValueRoundTrips<AnisocoriaSeverity>();
    expectEveryValueRoundTrips<PupilSizeStatus>();
    expectEveryValueRoundTrips<PupilFormType>();
    expectEveryValueRoundTrips<AnomalyType>();
    expectEveryValueRoundTrips<FindingSignificance>();
    expectEveryValueRoundTrips<DecentrationPattern>();
    expectEveryValueRoundTrips<ANWFormType>();
    expectEveryValueRoundTrips<ANWRatioStatus>();
    // These hold at compile time, so the name tables and valueName can be used in constant
    // expressions. DecentrationPattern has 15 values.
    static_assert(EnumNames<DecentrationPattern>::values.size() == 15);
    static_assert(valueName(DecentrationPattern::upwardsOutwards) == "upwardsOutwards");
    static_assert(valueName(PupilFormType::irregular) == "irregular");
}

// 95.0 and 0.0 keep ".0", and -0.0 keeps its sign. 1/3 gets the shortest digits that read back
// exactly, and 2.5e-5 is written as 2.5e-05. 42 goes in as an integer and stays 42.
TEST(EncodeJson, WritesDoublesInShortestRoundTripForm) {
    Json values = Json::array({95.0, 23.75, -0.0, 0.0, 0.1, 1.0 / 3, 2.5e-5, 42});
    EXPECT_EQ(encodeJson(values), "[95.0,23.75,-0.0,0.0,0.1,0.3333333333333333,2.5e-05,42]");
}

TEST(DecodeJson, RefusesNestingBeyond256LevelsWherePeopleCanSeeIt) {
    // Builds the given number of opening tokens, then 1, then the same number of closing tokens.
    // For example, nested(2, "[", "]") gives [[1]].
    const auto nested = [](int levels, const std::string& open, const std::string& close) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += open;
        text += "1";
        for (int i = 0; i < levels; ++i)
            text += close;
        return text;
    };
    // 256 array levels pass. The object form is only checked at 255 levels here.
    EXPECT_NO_THROW(decodeJson(nested(256, "[", "]")));
    EXPECT_NO_THROW(decodeJson(nested(255, "{\"a\":", "}")));
    // Brackets inside text are no nesting.
    EXPECT_NO_THROW(decodeJson("{\"a\":\"" + std::string(10000, '[') + "\"}"));
    // The rejected cases are: 257 levels of either kind; 100000 unclosed brackets, which get the
    // depth message rather than a syntax error; and a deep value under a key that no record reads.
    for (const std::string& deep :
         {nested(257, "[", "]"), nested(257, "{\"a\":", "}"), std::string(100000, '['),
          "{\"flattenings\":[{}],\"ignored\":" + nested(300, "[", "]") + "}"}) {
        try {
            decodeJson(deep);
            ADD_FAILURE() << "accepted " << deep.size() << " bytes";
        } catch (const RecordReadError& e) {
            EXPECT_STREQ(e.what(), "invalid JSON: nested more than 256 levels deep");
        }
    }
}

// Builds a one-line object with keys prefix0, prefix1, and so on, each set to 0. A count of 0
// gives {}.
std::string objectWithKeys(int count, const std::string& prefix = "k") {
    std::string text = "{";
    for (int i = 0; i < count; ++i)
        text += (i == 0 ? "\"" : ",\"") + prefix + std::to_string(i) + "\":0";
    return text + "}";
}

TEST(DecodeJson, RefusesObjectsWithFarMoreKeysThanARecord) {
    // 256 keys in one object are read, and so are many objects of that size side by side.
    EXPECT_EQ(decodeJson(objectWithKeys(256)).size(), 256u);
    // The limit applies to each object, not in total: 200 objects of 256 keys, 51200 keys in all,
    // still decode.
    std::string many = "[";
    for (int i = 0; i < 200; ++i)
        many += (i == 0 ? "" : ",") + objectWithKeys(256);
    EXPECT_EQ(decodeJson(many + "]").size(), 200u);
    // An eye result padded with unknown keys, at the top and deep inside.
    std::string padded = objectWithKeys(100000, "pad");
    // Inserting at index 1 puts a real record key right after the opening brace, ahead of the
    // 100000 padding keys.
    padded.insert(1, "\"pupilIrisRatio\":30,");
    // The same key-limit message comes out of readRecordJson for a top-level object one key over
    // the limit, for the padded record, and for an oversized object deep inside allShifts.
    for (const std::string& text : {objectWithKeys(257), padded,
                                    "{\"anwAssessment\":{\"allShifts\":[" + objectWithKeys(5000) + "]}}"}) {
        try {
            readRecordJson<EyeAnalysisResult>(text);
            ADD_FAILURE() << "accepted " << text.size() << " bytes";
        } catch (const RecordReadError& e) {
            EXPECT_STREQ(e.what(), "invalid JSON: an object holds more than 256 keys, far more than any "
                                   "record has");
        }
    }
}

// Parser failures are reported as "invalid JSON: " followed by the parser's own exception text.
// The cases are: text cut off after a key, a number too large for a double, a trailing comma, and
// empty text.
TEST(DecodeJson, TextThatIsNotJsonKeepsTheParsersReason) {
    for (const char* text : {"{\"pupilIrisRatio\":", "{\"a\":1e400}", "[1,]", ""}) {
        try {
            decodeJson(text);
            ADD_FAILURE() << text;
        } catch (const RecordReadError& e) {
            EXPECT_THAT(e.what(), testing::StartsWith("invalid JSON: [json.exception.")) << text;
        }
    }
}

// List length has no limit: all 50000 entries are kept, and so are nested values under an ignored
// key.
TEST(DecodeJson, ReadsLongListsWhole) {
    std::string text = "{\"flattenings\":[";
    for (int i = 0; i < 50000; ++i)
        text += i == 0 ? "{\"x\":[1,2]}" : ",{\"x\":[1,2]}";
    text += "],\"ignored\":{\"k\":[[]]}}";
    const Json json = decodeJson(text);
    ASSERT_EQ(json["flattenings"].size(), 50000u);
    EXPECT_EQ(json["flattenings"][49999]["x"][1], 2);
    EXPECT_TRUE(json["ignored"]["k"][0].empty());
}

} // namespace
} // namespace oravel
