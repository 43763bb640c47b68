// The tour waits for each screen before its shot, and names the one that never came.

#include "tests/harness/AppHarness.hpp"

#include "app/tour.hpp"
#include "platform/driver/Driver.hpp"
#include "platform/render/Renderer.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace wk {
namespace {

namespace fs = std::filesystem;

// Draws nothing, so a long wait costs no drawing; a shot is an empty file under the shot's name.
class PlaceholderRenderer final : public Renderer {
public:
    bool pumpEvents(InputDispatcher&) override { return true; }
    bool waitForInput(double) override { return true; }
    void render(const Group&, const Group&) override {}
    bool screenshot(const fs::path& png) override { return std::ofstream(png).good(); }
    bool capture(const DisplayObject&, int, int, const fs::path&) override { return false; }
};

TEST(Tour, AScreenThatNeverComesStopsTheTourWithItsNameAndNoWrongPictures)
{
    // A first run with no network: the app waits on its splash for a catalogue.
    AppHarness harness({.launch = LaunchNow::No});
    harness.network().fail();
    harness.engine().setRenderer(std::make_unique<PlaceholderRenderer>());
    harness.launch();
    auto shots = TemporaryFolder::create();
    ASSERT_TRUE(shots);

    testing::internal::CaptureStderr();
    int code = runTour(harness.app(), harness.engine(), shots.value().path());
    std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(code, Driver::kFailed);
    EXPECT_NE(said.find("the featured list of PC sorted by new did not come up within 15 s (for 02-featured-pc.png)"),
              std::string::npos)
        << said;
    std::vector<std::string> saved;
    for (const auto& entry : fs::directory_iterator(shots.value().path()))
        saved.push_back(entry.path().filename().string());
    EXPECT_EQ(saved, std::vector<std::string>{"01-splash.png"});
    harness.engine().setRenderer(nullptr);
}

} // namespace
} // namespace wk
