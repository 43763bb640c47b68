#pragma once

#include "scenes/SceneName.hpp"
#include "seedservice/store/Store.hpp"
#include "state/PageEntry.hpp"
#include "tests/harness/AppHarness.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wk {

class Image;

// A seed of the test catalogue: "seedNNN" with id NNN, "Header NNN", its screenshots "shotNNN-1.jpg" ...
seedservice::SeedRecord pageSeed(std::int64_t id, int pictures = 2, std::string platform = "PC",
                                 std::string version = "1.8");

// A user upload as the uploads list hands it to the seed page: "upload" + id, its screenshots "<filename>1.jpg" ...
std::shared_ptr<const UploadRecord> upload(std::int64_t id, int pictures, std::string filename = "up");

// Puts exactly these seeds in the harness's service, with their screenshots, before the app is launched.
void publishSeeds(AppHarness& harness, const std::vector<seedservice::SeedRecord>& seeds);

// The app launched over a catalogue that holds exactly the seeds a test gives, with their screenshots on
// the service, and the featured list on show.
class SeedPageTest : public ::testing::Test {
protected:
    SeedPageTest();
    ~SeedPageTest() override;

    void launchWith(const std::vector<seedservice::SeedRecord>& seeds);
    // Opens the seed page as a list screen does: it fills pageTable, sets `which` and changes to "seed".
    void openFrom(SceneName list, std::vector<PageEntry> entries, int which);
    // Taps the featured list's row that shows this seed text.
    void tapRow(const std::string& seedText);
    // Waits for the scene change under way, and the requests it started, to end.
    bool settle();

    SceneName currentScene();
    std::string documentText(const std::string& name);
    // The shown pictures whose name starts with the prefix.
    std::vector<const Image*> picturesNamed(const std::string& prefix);
    // Spinning activity animations on show.
    int spinnersShown();
    // Requests sent so far whose address contains the text.
    int requestsWith(const std::string& part);
    // The screenshot files of the documents folder.
    std::vector<std::string> documentScreenshots();
    std::optional<Box> textBox(const std::string& text);
    // Texts drawn on the page whose words start with the prefix, whether scrolled into view or not.
    int textsStartingWith(const std::string& prefix);

    AppHarness harness;
};

} // namespace wk
