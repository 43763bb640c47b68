#pragma once

#include "scenes/SceneName.hpp"
#include "tests/harness/AppHarness.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wk {

// Where the form's controls are drawn while it is not shifted, for the ones that show no text to tap.
namespace contactAt {
inline constexpr Point kNameField{197, 230};
inline constexpr Point kSeedField{197, 264};
inline constexpr Point kDescriptionBox{132, 423};
inline constexpr Point kPictureBox{127, 131};
inline constexpr Point kSend{287, 451};
inline constexpr Point kDone{289, 42};
// Left of the version list; it lies above the keyboard once lifted by the field's shift.
inline constexpr Point kBackground{40, 335};
// Small slot box n (1 to 4).
Point slot(int n);
} // namespace contactAt

// The sent fields of one POST, by query key in the order they came.
struct SentUpload {
    std::vector<std::pair<std::string, std::string>> query;
    std::string body;

    std::string value(const std::string& key) const;
};

// The app on the featured list of the demo catalogue, a photo library of a few small screenshots
// ("shot1.jpg" ... and the pictures a test adds), and the suggest form one tap away.
class ContactTest : public ::testing::Test {
protected:
    explicit ContactTest(bool withPhotos = true);
    ~ContactTest() override;

    // Launches and waits for the featured list.
    void openList();
    // Taps the featured list's suggest button and waits for the form.
    void openForm();
    void open()
    {
        openList();
        openForm();
    }
    // Waits for the scene change under way to end.
    bool settle();
    SceneName currentScene();

    void tap(Point at);
    // Focuses the field at `at` and types the text.
    void typeInto(Point at, const std::string& text);
    // The return key, and the form's slide back.
    void pressReturn();
    void fillNameAndSeed(const std::string& name = "Steve", const std::string& seed = "Glacier");
    // Taps a version row by its text and waits out its highlight.
    ::testing::AssertionResult tickVersion(const std::string& row);
    // Opens the picker from the large box and taps the picture of that file name.
    ::testing::AssertionResult pickPhoto(const std::string& fileName);
    // Waits until the availability answer has arrived.
    void waitForCheck();
    // Presses send, then "Ok" on "Reminder", and waits until the upload answer's alert shows.
    ::testing::AssertionResult sendAndConfirm(const std::string& expectedAlert = "Upload completed");

    // The requests sent so far whose URL holds the text.
    std::vector<HttpRequest> requestsWith(const std::string& urlPart);
    std::optional<SentUpload> lastUpload();
    // The top of the visible text, in stage points.
    std::optional<float> textTop(const std::string& text);
    // Files in the app's temporary folder.
    std::vector<std::string> temporaryFiles();

    std::filesystem::path photo(const std::string& fileName) const { return m_photos / fileName; }

    TemporaryFolder m_photoFolder;
    std::filesystem::path m_photos;
    AppHarness harness;
};

// The form on a device without a photo library.
class ContactWithoutPhotosTest : public ContactTest {
protected:
    ContactWithoutPhotosTest()
        : ContactTest(false)
    {}
};

// Width and height of a JPEG given as its bytes; none when it does not decode.
std::optional<std::pair<int, int>> jpegSize(const std::string& bytes);

} // namespace wk
