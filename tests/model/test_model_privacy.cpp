// The model runtime keeps nothing about the machine or its use: loading the delivered model and
// analysing a picture leave the home and the temporary folder exactly as they were. A program of its
// own, because the runtime decides once per process, at its first environment, what it records.
#include "engine/ml_model_service.h"
#include "platform/image_codec.h"
#include "platform/model_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace oravel {
namespace {

namespace fs = std::filesystem;

// Every file and folder below `root`, as paths relative to it.
std::set<std::string> entriesBelow(const fs::path& root) {
    std::set<std::string> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        entries.insert(fs::relative(it->path(), root).generic_string());
    return entries;
}

TEST(ModelPrivacy, LoadingAndAnalysingLeaveTheHomeAndTheTemporaryFolderAsTheyWere) {
    // The test programs' own home (tests/support/isolated_home.cpp), with its temporary folder beside it.
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const fs::path root = fs::path(home).parent_path();
    ASSERT_TRUE(fs::path(home).string().find("oravel-test-") != std::string::npos) << home;
    const std::set<std::string> before = entriesBelow(root);

    MLModelService service(
        MLModelService::Options{fs::path(ORAVEL_SOURCE_DIR) / "assets/ml/halvek_model.onnx", imageDecoder(),
                                modelImageResizer(), [](const std::string&) {}, 0});
    ASSERT_TRUE(service.initialize());
    RgbImage picture{64, 48, std::vector<std::uint8_t>(64 * 48 * 3, 120)};
    service.analyzeImage(encodeJpeg(picture, 90), "OD");

    std::vector<std::string> added;
    for (const std::string& entry : entriesBelow(root))
        if (!before.contains(entry))
            added.push_back(entry);
    EXPECT_TRUE(added.empty()) << "written by the model runtime: " << ::testing::PrintToString(added);
}

} // namespace
} // namespace oravel
