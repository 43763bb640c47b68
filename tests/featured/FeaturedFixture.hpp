#pragma once

#include "scenes/SceneName.hpp"
#include "seedservice/store/Store.hpp"
#include "state/SceneNames.hpp"
#include "tests/harness/AppHarness.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wk {

// The pictures a person sees on the seed row that shows a given text.
struct RowPictures {
    int fullStars = 0;
    int halfStars = 0;
    int emptyStars = 0;
    std::string marker;
    float markerAlpha = 0;
};

// A PC seed of the test catalogue: "seedNNN" with id NNN, "Header NNN", a current version unless told.
seedservice::SeedRecord testSeed(std::int64_t id, std::string platform = "PC", std::string version = "1.8");
std::vector<seedservice::SeedRecord> testSeeds(int count, std::string platform = "PC");
std::string seedName(std::int64_t id);

// The app with the featured list on show, over a catalogue that holds exactly the seeds a test gives.
// Stand-in screens under the other scene names show their name; the seed page's stand-in shows the id
// it was asked for and a "Back" that returns where it came from.
class FeaturedTest : public ::testing::Test {
protected:
    // The scenes that show stand-ins instead of their screens.
    explicit FeaturedTest(std::vector<SceneName> standIns = {kSeedScene, kCategoriesScene, kContactScene, kMoreScene,
                                                             kUserUploadsScene});
    ~FeaturedTest() override;

    // Fills the catalogue, launches the app and waits until the featured list is on show.
    void open(const std::vector<seedservice::SeedRecord>& seeds);
    // Waits for the scene change under way to end.
    bool settle();
    // Drags the list up until the text is on screen.
    bool scrollTo(const std::string& text);
    // Drags the list to its end.
    void scrollToEnd();
    // The last "seedNNN" text on screen, top to bottom.
    std::optional<std::string> lastSeedShown();
    std::optional<float> textTop(const std::string& text);
    std::optional<RowPictures> rowPictures(const std::string& seedText);
    // How many pictures of that name are on show.
    int picturesShown(const std::string& name);
    // Where the pictures of that name on show stand, in stage points.
    std::vector<Point> picturePositions(const std::string& name);
    // The pictures on show that found no file.
    std::vector<std::string> missingPictures();
    SceneName currentScene();

    AppHarness harness;

private:
    std::vector<SceneName> m_standIns;
};

} // namespace wk
