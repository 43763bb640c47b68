#pragma once

#include "platform/display/Geometry.hpp"
#include "scenes/SceneName.hpp"
#include "tests/harness/AppHarness.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wk {

// The app launched on a small catalogue with the featured list on show, and a stand-in for the user-uploads
// list: it shows "Uploads stand-in" and a "More" that opens the menu as the real list does.
class InformationTest : public ::testing::Test {
protected:
    explicit InformationTest(HarnessOptions options = {.seedsPerPlatform = 3});

    // Waits for the scene change under way to end.
    bool settle();
    SceneName scene();
    // Taps a text and waits for the change it starts.
    ::testing::AssertionResult go(const std::string& text);
    void openMoreFromFeatured();
    void openMoreFromUploads();
    // The left button of the title bar: back or done.
    void tapTitleButton();
    // Opens the news with the given answer body in place of the service's own.
    void openNewsAnswering(const std::string& body);
    // Where the first visible text that reads exactly this is drawn, top to bottom.
    std::optional<Box> textBox(const std::string& text);
    // The mails in the outbox, sorted by name.
    std::vector<std::filesystem::path> outbox();

    AppHarness harness;
};

// One mail as the outbox holds it, with its HTML body decoded.
struct WrittenMail {
    std::string to;
    std::string subject;
    std::string htmlBody;
};
std::optional<WrittenMail> readMail(const std::filesystem::path& file);

} // namespace wk
