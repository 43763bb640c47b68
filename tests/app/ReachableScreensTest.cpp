#include "tests/harness/AppHarness.hpp"

#include "scenes/stagehand.hpp"
#include "state/AppState.hpp"

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace wk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFeaturedShown = "Sort by:";
// The back button at the left of a title bar.
constexpr Point kBack{31, 42};

std::string readSource(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every scene name the app's code asks the scene manager for: the literal or named-constant first argument
// of each changeScene and openPopUp. A target read from AppState returns to a screen already shown.
std::set<std::string> sceneNamesInSources()
{
    std::vector<std::string> sources;
    for (const char* folder : {"app", "screens"})
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(WORLDKEYS_SOURCE_DIR) / folder))
            if (entry.path().extension() == ".cpp" || entry.path().extension() == ".hpp")
                sources.push_back(readSource(entry.path()));

    const std::regex constant(R"re((k\w+Scene)\s*=\s*"([^"]+)")re");
    std::map<std::string, std::string> constants;
    for (const auto& source : sources)
        for (std::sregex_iterator it(source.begin(), source.end(), constant), end; it != end; ++it)
            constants[(*it)[1]] = (*it)[2];

    const std::regex call(R"re(\b(?:changeScene|openPopUp)\(\s*(?:"([^"]+)"|(k\w+Scene)\b))re");
    std::set<std::string> names;
    for (const auto& source : sources) {
        for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
            if ((*it)[1].matched)
                names.insert((*it)[1]);
            else if (auto named = constants.find((*it)[2]); named != constants.end())
                names.insert(named->second);
            else
                names.insert("<unknown constant " + std::string((*it)[2]) + ">");
        }
    }
    return names;
}

TEST(ReachableScreens, EverySceneTheScreensChangeToIsRegistered)
{
    AppHarness harness({.seedsPerPlatform = 0});
    auto names = sceneNamesInSources();
    // The start-up sequence's change to the featured list proves the scan reads the sources.
    ASSERT_TRUE(names.contains("featured"));
    for (const auto& name : names)
        EXPECT_TRUE(harness.app().scenes().contains(name)) << "no screen registered for \"" << name << "\"";
}

TEST(ReachableScreens, APageOfTheMoreMenuReturnsToTheMenu)
{
    AppHarness harness;
    ASSERT_TRUE(harness.runUntilText(kFeaturedShown, 5000));
    auto changeTo = [&](const std::string& scene) {
        harness.stagehand().changeScene(scene, "moveFromRight");
        return harness.engine().runUntil([&] { return !harness.stagehand().isChangingScene(); }, 2000);
    };
    ASSERT_TRUE(changeTo("more"));
    ASSERT_TRUE(changeTo("news"));
    EXPECT_TRUE(harness.hasText("News"));

    harness.tap(kBack.x, kBack.y);
    ASSERT_TRUE(harness.engine().runUntil([&] { return !harness.stagehand().isChangingScene(); }, 2000));
    EXPECT_EQ(harness.stagehand().getCurrScene(), "more");
    EXPECT_TRUE(harness.hasText("More"));
}

} // namespace
} // namespace wk
