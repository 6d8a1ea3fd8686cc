#include "capture/camera_naming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace oravel;

namespace {

// Windows reports a DirectShow friendly name, often followed by the device path in angle brackets,
// or the bare device path; Linux (V4L2) reports the card name.
const std::string kPathUnknownPair =
    R"(\\?\usb#vid_1234&pid_5678&mi_00#7&2a3b4c5d&0&0000#{e5323777-f976-4f5b-9b55-b94699c46e44}\global)";
const std::string kPathEdge =
    R"(\\?\usb#vid_a168&pid_0876&mi_00#6&1f2e3d&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\global)";

} // namespace

TEST(CameraDisplayName, ShapesOfReportedNames) {
    struct Case {
        const char* what;
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"known pair in lower case", kPathEdge, "Dino-Lite Edge"},
        {"known pair in upper case", R"(USB\VID_A168&PID_0876&MI_00\6&1F2E3D&0&0000)", "Dino-Lite Edge"},
        {"known pair with colons", "Camera vid:046D pid:0825", "Logitech Webcam C270"},
        {"known pair wins over a vendor word", "Logitech Something <" + kPathEdge + ">", "Dino-Lite Edge"},
        {"vendor word, unknown pair, cut before <", "Dino-Lite Edge <" + kPathUnknownPair + ">",
         "Dino-Lite Edge"},
        {"vendor word cut before \\ when there is no <", R"(Razer Kiyo #2 \\?\usb#x)", "Razer Kiyo #2"},
        {"< wins over an earlier \\", R"(Razer Kiyo \ Pro <\\?\usb#x>)", R"(Razer Kiyo \ Pro)"},
        {"vendor word cut before #", "Creative Live! Cam#{abc}", "Creative Live! Cam"},
        {"vendor word from its first occurrence", "My Microsoft LifeCam Cinema", "Microsoft LifeCam Cinema"},
        {"vendor word in lower case is not cut", "logitech cam <" + kPathUnknownPair + ">", "logitech cam"},
        {"friendly name keeps itself", "  HD Pro Webcam   <" + kPathUnknownPair + ">", "HD Pro Webcam"},
        {"bare path with unknown pair", kPathUnknownPair, "USB Camera"},
        {"digits and blanks only", "1234 5678", "USB Camera"},
        {"path removal leaves digits only", R"(0000 12 <\\?\usb#vid_1234&pid_5678#7#8>)", "USB Camera"},
        {"interface number and class id go", "Webcam&mi_02#{6994ad05-93ef-11d0}", "Webcam"},
        {"upper-case interface number stays", "Webcam&MI_02", "Webcam MI_02"},
        {"separators become one blank each", "Cam&One#Two{Three}<Four>\\Five", "Cam One Two Three Four Five"},
        {"runs of white space collapse", "Iris \t\n  Scope", "Iris Scope"},
        {"Linux card name", "HD Webcam: HD Webcam", "HD Webcam: HD Webcam"},
        {"Linux name with usb ids in parentheses", "UVC Camera (046d:0825)", "UVC Camera (046d:0825)"},
        {"vendor word keeps parentheses", "Microsoft® LifeCam Studio (vid:045e pid:0772)",
         "Microsoft® LifeCam Studio (vid:045e pid:0772)"},
        {"empty", "", "USB Camera"},
        {"blank", "   ", "USB Camera"},
        {"special characters only", "&#{}<>\\&#{}<>\\", "USB Camera"},
        {"non-ASCII kept", "Kamera für Mikroskopie (Ü)", "Kamera für Mikroskopie (Ü)"},
        {"Japanese kept", "内蔵カメラ <" + kPathUnknownPair + ">", "内蔵カメラ"},
        {"Unicode white space collapses", "Iris\u00A0\u3000Cam", "Iris Cam"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cameraDisplayName(c.name), c.expected) << c.what << ": " << c.name;
}

TEST(VidPidKey, FirstFourHexDigitsAfterEachPrefix) {
    struct Case {
        std::string name;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {kPathEdge, "a168_0876"},
        {R"(USB\VID_046D&PID_082D)", "046d_082d"},
        {"vid:045E pid:0779", "045e_0779"},
        {"vid_a1689 pid_08765", "a168_0876"},        // further digits ignored
        {"pid_0825 then vid_046d", "046d_0825"},     // each searched on its own
        {"vid_zzzz&pid_0825 vid_046d", "046d_0825"}, // the first match that fits
        {"vid_046d only", std::nullopt},
        {"pid_0825 only", std::nullopt},
        {"vid-046d pid-0825", std::nullopt},
        {"vid_04 pid_0825", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vidPidKey(c.name), c.expected) << c.name;
}

TEST(ParseCameraInfo, UpperCaseIdsNameAndTextForm) {
    const CameraDeviceInfo edge = parseCameraInfo(kPathEdge);
    EXPECT_EQ(edge.name, "Dino-Lite Edge");
    EXPECT_EQ(edge.vid, "A168");
    EXPECT_EQ(edge.pid, "0876");
    EXPECT_EQ(vidPidLabel(edge), "VID:A168 PID:0876");
    EXPECT_EQ(toString(edge), "Dino-Lite Edge (VID:A168 PID:0876)");

    const CameraDeviceInfo builtIn = parseCameraInfo("Integrated Camera vid_04f2");
    EXPECT_EQ(builtIn.name, "Integrated Camera");
    EXPECT_FALSE(builtIn.vid.has_value());
    EXPECT_FALSE(builtIn.pid.has_value());
    EXPECT_EQ(vidPidLabel(builtIn), "");
    EXPECT_EQ(toString(builtIn), "Integrated Camera ");

    EXPECT_EQ(vidPidLabel({"x", "046D", std::nullopt}), "");
}

TEST(KnownCameraModels, KeysAreLowerCaseVendorAndProduct) {
    const auto& models = knownCameraModels();
    EXPECT_EQ(models.size(), 12u);
    EXPECT_EQ(models.at("a168_0879"), "Dino-Lite Premier");
    EXPECT_EQ(models.at("1bcf_2883"), "Generic USB Camera");
    for (const auto& [key, name] : models)
        EXPECT_EQ(cameraDisplayName("vid_" + key.substr(0, 4) + "&pid_" + key.substr(5)), name);
}

TEST(PreferredCameraIndex, FirstExternalElseLastOfThree) {
    struct Case {
        std::vector<std::string> names;
        int expected;
        std::string console;
    };
    const Case cases[] = {
        {{"Integrated Camera", "USB Camera Pro"}, 1, "🎯 Found external camera at index 1: USB Camera Pro\n"},
        {{"Front", "Back"}, -1, ""},
        {{"Front", "Back", "Other"}, 2, ""},
        {{}, -1, ""},
        {{"IRIS"}, 0, "🎯 Found external camera at index 0: IRIS\n"},
        {{"a", "iRiS", "USB"}, 1, "🎯 Found external camera at index 1: iRiS\n"},
        {{"a", "b", "Digital MICROSCOPE", "External"},
         2,
         "🎯 Found external camera at index 2: Digital MICROSCOPE\n"},
        {{"FaceTime", kPathEdge}, 1, "🎯 Found external camera at index 1: Dino-Lite Edge\n"},
        {{"Webcam (UVC)"}, 0, "🎯 Found external camera at index 0: Webcam (UVC)\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(preferredCameraIndex(c.names), c.expected) << ::testing::PrintToString(c.names);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.console);
    }
}

TEST(CameraNaming, HostileNamesGiveNamesWithoutCrashing) {
    const std::string longPlain(100'000, 'a');
    EXPECT_EQ(cameraDisplayName(longPlain), longPlain);

    std::string longPath;
    while (longPath.size() < 100'000)
        longPath += R"(<\\?\usb#vid_12&pid_#{&mi_9}>)";
    EXPECT_FALSE(cameraDisplayName(longPath).empty());

    std::string unclosed;
    while (unclosed.size() < 100'000)
        unclosed += R"(<\\x\\?\usb#a{)";
    EXPECT_FALSE(cameraDisplayName(unclosed).empty());

    std::string spaced;
    while (spaced.size() < 100'000)
        spaced += "Dino-Lite \t";
    EXPECT_EQ(cameraDisplayName(spaced).substr(0, 9), "Dino-Lite");

    // Not UTF-8 at all: still a non-empty name.
    EXPECT_FALSE(cameraDisplayName(std::string("\xff\xfe\x80 cam", 7)).empty());
    const std::string withNul("cam\0era", 7);
    EXPECT_FALSE(cameraDisplayName(withNul).empty());
    EXPECT_EQ(vidPidKey(std::string(100'000, 'v')), std::nullopt);
}
