// The model runtime keeps nothing about the machine or its use: loading the delivered model and
// analysing a picture leave the home and the temporary folder exactly as they were, in this process
// and in the inspect command's, whose own start switches the runtime's records off whatever its
// environment says. A program of its own, because the runtime decides once per process, at its first
// environment, what it records.
#include "model/ml_model_service.h"
#include "model/model_platform.h"
#include "platform/image_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace oravel {
namespace {

namespace fs = std::filesystem;

const fs::path deliveredModel = fs::path(ORAVEL_SOURCE_DIR) / "assets/ml/halvek_model.onnx";

// Every file and folder below `root`, as paths relative to it.
std::set<std::string> entriesBelow(const fs::path& root) {
    std::set<std::string> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        entries.insert(fs::relative(it->path(), root).generic_string());
    return entries;
}

// The test programs' own home (tests/support/isolated_home.cpp), with its temporary folder beside it.
fs::path isolatedRoot() {
    const char* home = std::getenv("HOME");
    if (!home || fs::path(home).string().find("oravel-test-") == std::string::npos)
        return {};
    return fs::path(home).parent_path();
}

std::vector<std::string> addedSince(const std::set<std::string>& before, const fs::path& root) {
    std::vector<std::string> added;
    for (const std::string& entry : entriesBelow(root))
        if (!before.contains(entry))
            added.push_back(entry);
    return added;
}

TEST(ModelPrivacy, LoadingAndAnalysingLeaveTheHomeAndTheTemporaryFolderAsTheyWere) {
    const fs::path root = isolatedRoot();
    ASSERT_FALSE(root.empty()) << "not in the test programs' own home";
    const std::set<std::string> before = entriesBelow(root);

    MLModelService service(MLModelService::Options{deliveredModel, imageDecoder(), modelImageResizer(),
                                                   [](const std::string&) {}, 0});
    ASSERT_TRUE(service.initialize());
    RgbImage picture{64, 48, std::vector<std::uint8_t>(64 * 48 * 3, 120)};
    service.analyzeImage(encodeJpeg(picture, 90), "OD");

    const std::vector<std::string> added = addedSince(before, root);
    EXPECT_TRUE(added.empty()) << "written by the model runtime: " << ::testing::PrintToString(added);
}

TEST(ModelPrivacy, TheInspectCommandsModelLeavesTheHomeAndTheTemporaryFolderAsTheyWere) {
    const fs::path root = isolatedRoot();
    ASSERT_FALSE(root.empty()) << "not in the test programs' own home";
    const fs::path picture = root / "eye.jpg";
    const fs::path output = root / "output.txt";
    {
        const std::vector<std::uint8_t> jpeg =
            encodeJpeg(RgbImage{64, 48, std::vector<std::uint8_t>(64 * 48 * 3, 120)}, 90);
        std::ofstream(picture, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        std::ofstream{output};
    }
    const std::set<std::string> before = entriesBelow(root);
    // Started without the variable that switches the runtime's records off, as from a desktop.
    const std::string command = "env -u ORT_DISABLE_TELEMETRY '" ORAVEL_BINARY_DIR
                                "/bin/oravel-inspect' model --eye OD '" +
                                picture.string() + "' >'" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(output);
    const std::string printed{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    EXPECT_NE(printed.find("\"piRatio\""), std::string::npos) << printed;

    const std::vector<std::string> added = addedSince(before, root);
    EXPECT_TRUE(added.empty()) << "written by the inspect command: " << ::testing::PrintToString(added);
}

} // namespace
} // namespace oravel
