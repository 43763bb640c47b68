#include "tests/contact/ContactFixture.hpp"

#include "platform/core/TextFile.hpp"
#include "platform/net/Base64.hpp"
#include "scenes/stagehand.hpp"
#include "state/AppState.hpp"
#include "tests/pictures/HostilePictures.hpp"

#include <fstream>

namespace wk {

namespace {

const std::string kDescriptionHint =
    "Tell us a little about the seed. If you can, please provide coordinates to sights found in the seed.";

// The pictures of an upload body, decoded, and the count it ends with; nothing when it is not that form.
struct BodyPictures {
    std::vector<std::string> jpegs;
    std::string count;
};

std::optional<BodyPictures> readBody(const std::string& body)
{
    BodyPictures read;
    std::size_t from = 0;
    for (int number = 1;; ++number) {
        std::string key = (number == 1 ? "image_file" : "&image_file") + std::to_string(number) + "=";
        if (body.compare(from, key.size(), key) != 0)
            break;
        from += key.size();
        std::size_t end = body.find('&', from);
        auto decoded = base64Decode(body.substr(from, end - from));
        if (!decoded)
            return std::nullopt;
        read.jpegs.push_back(*decoded);
        from = end;
    }
    const std::string countKey = "&image_count=";
    if (body.compare(from, countKey.size(), countKey) != 0)
        return std::nullopt;
    read.count = body.substr(from + countKey.size());
    return read;
}

} // namespace

class ContactUploadTest : public ContactTest {
protected:
    // Name, seed, "PC 1.9" ticked and answered, and the photos picked into the given slots (1 to 4).
    void fillForm(const std::vector<std::pair<int, std::string>>& photos)
    {
        open();
        fillNameAndSeed("Steve Stone", "Glacier Bay");
        ASSERT_TRUE(tickVersion("PC 1.9"));
        waitForCheck();
        ASSERT_TRUE(harness.hasText("Available"));
        for (const auto& [slot, file] : photos) {
            tap(contactAt::slot(slot));
            ASSERT_TRUE(pickPhoto(file));
        }
    }
};

TEST_F(ContactUploadTest, FilledSlotsGoUpInOrderAsOnePostAfterTheCaptures)
{
    // Slot 2 gets a second picture in place of its first; slots 1 and 3 stay empty.
    fillForm({{2, "shot1.jpg"}, {4, "shot2.jpg"}, {2, "shot3.jpg"}});
    tap(contactAt::kSend);
    ASSERT_TRUE(harness.alertPress("Ok"));
    harness.advance(100);
    EXPECT_TRUE(harness.hasText("Submitting"));
    EXPECT_TRUE(harness.hasText("Please wait while the seed is being uploaded."));
    // Captured at 800 ms, read back at 1300 ms, and only then sent.
    harness.advance(1100);
    EXPECT_TRUE(requestsWith("uploadSeed").empty());
    EXPECT_EQ(temporaryFiles().size(), 2u);
    harness.advance(200);
    ASSERT_EQ(requestsWith("uploadSeed").size(), 1u);

    auto sent = lastUpload();
    ASSERT_TRUE(sent);
    std::vector<std::string> keys;
    for (const auto& pair : sent->query)
        keys.push_back(pair.first);
    EXPECT_EQ(
        keys,
        (std::vector<std::string>{"uploadSeed", "filename", "version", "platform", "udid", "from", "addText", "seed"}));
    EXPECT_EQ(sent->value("uploadSeed"), "Yes");
    EXPECT_EQ(sent->value("filename"), "Glacier Bay");
    EXPECT_EQ(sent->value("seed"), "Glacier Bay");
    EXPECT_EQ(sent->value("version"), "1.9");
    EXPECT_EQ(sent->value("platform"), "PC");
    EXPECT_EQ(sent->value("udid"), harness.state().udid);
    EXPECT_EQ(sent->value("from"), "Steve Stone");
    // The description box was never focused, so its hint is what goes.
    EXPECT_EQ(sent->value("addText"), kDescriptionHint);

    auto pictures = readBody(sent->body);
    ASSERT_TRUE(pictures) << sent->body.substr(0, 80);
    EXPECT_EQ(pictures->count, "2");
    ASSERT_EQ(pictures->jpegs.size(), 2u);
    for (const std::string& jpeg : pictures->jpegs)
        EXPECT_EQ(jpegSize(jpeg), (std::pair<int, int>{640, 424}));

    ASSERT_TRUE(harness.runUntilText("Upload completed", 1000));
    EXPECT_FALSE(harness.hasText("Submitting"));
    EXPECT_TRUE(temporaryFiles().empty());
    ASSERT_TRUE(harness.alertPress("Ok"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(currentScene(), "featured");
}

TEST_F(ContactUploadTest, SendDuringAnUploadDoesNothing)
{
    fillForm({{1, "shot1.jpg"}});
    tap(contactAt::kSend);
    ASSERT_TRUE(harness.alertPress("Ok"));
    harness.advance(300);
    tap(contactAt::kSend);
    harness.advance(1500);
    EXPECT_FALSE(harness.hasText("Reminder"));
    EXPECT_EQ(requestsWith("uploadSeed").size(), 1u);
}

TEST_F(ContactUploadTest, UploadThatGetsNoAnswerSaysSoAndKeepsTheForm)
{
    fillForm({{1, "shot1.jpg"}});
    harness.network().fail("uploadSeed");
    ASSERT_TRUE(sendAndConfirm("Upload failed"));
    EXPECT_FALSE(harness.hasText("Upload completed"));
    EXPECT_FALSE(harness.hasText("Submitting"));
    EXPECT_TRUE(temporaryFiles().empty());
    ASSERT_TRUE(harness.alertPress("Ok"));
    harness.advance(100);
    EXPECT_EQ(currentScene(), "contact");
    EXPECT_TRUE(harness.hasText("Steve Stone"));
    EXPECT_TRUE(harness.hasText("Glacier Bay"));

    // The send button works again, and this time the upload arrives.
    harness.network().clearSwitches();
    ASSERT_TRUE(sendAndConfirm("Upload completed"));
    EXPECT_EQ(requestsWith("uploadSeed").size(), 2u);
}

TEST_F(ContactUploadTest, ScreenshotThatCannotBeCapturedIsLeftOutAndTheUserTold)
{
    fillForm({{1, "shot1.jpg"}, {3, "shot2.jpg"}});
    // A folder where the second capture would be written makes it fail.
    std::filesystem::create_directory(harness.temporary() / "suggest-capture-2.jpg");
    ASSERT_TRUE(sendAndConfirm("Screenshot left out"));
    // The user knows it as the third slot's.
    EXPECT_TRUE(harness.hasText("Screenshot 3 could not be prepared, so the seed is sent without it."));
    auto pictures = readBody(lastUpload()->body);
    ASSERT_TRUE(pictures);
    EXPECT_EQ(pictures->count, "1");
    ASSERT_TRUE(harness.alertPress("Ok"));
    EXPECT_TRUE(harness.runUntilText("Upload completed", 1000));
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(ContactUploadTest, NoScreenshotThatCanBeCapturedSendsNothing)
{
    fillForm({{1, "shot1.jpg"}});
    std::filesystem::create_directory(harness.temporary() / "suggest-capture-1.jpg");
    ASSERT_TRUE(sendAndConfirm("Upload failed"));
    EXPECT_TRUE(requestsWith("uploadSeed").empty());
    EXPECT_FALSE(harness.hasText("Submitting"));
    ASSERT_TRUE(harness.alertPress("Ok"));
    harness.advance(100);
    EXPECT_TRUE(temporaryFiles().empty());
    // The form can be sent again.
    tap(contactAt::kSend);
    EXPECT_TRUE(harness.hasText("Reminder"));
}

TEST_F(ContactUploadTest, LeavingDuringAnUploadDeletesItsFilesAndIgnoresTheLateAnswer)
{
    fillForm({{1, "shot1.jpg"}, {3, "shot2.jpg"}});
    harness.network().delay(3000, "uploadSeed");
    tap(contactAt::kSend);
    ASSERT_TRUE(harness.alertPress("Ok"));
    harness.advance(1400);
    ASSERT_EQ(requestsWith("uploadSeed").size(), 1u);
    EXPECT_EQ(temporaryFiles().size(), 2u);

    // "Submitting" holds the user on the form, so only the app itself can change the scene now.
    harness.stagehand().changeScene("featured");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(temporaryFiles().empty());
    EXPECT_FALSE(harness.hasText("Submitting"));
    harness.advance(3000);
    EXPECT_FALSE(harness.hasText("Upload completed"));
    EXPECT_EQ(currentScene(), "featured");
}

struct BadPicture {
    const char* name;
    const char* file;
    // Writes the file from a good JPEG's bytes.
    std::string (*make)(const std::string& goodJpeg);
};

void PrintTo(const BadPicture& picture, std::ostream* out) { *out << picture.name; }

class ContactBadPictureTest : public ContactTest, public ::testing::WithParamInterface<BadPicture> {};

TEST_P(ContactBadPictureTest, IsRefusedWithAnAlertAndTheSlotStaysEmpty)
{
    const BadPicture& bad = GetParam();
    auto good = readTextFile(photo("shot1.jpg"));
    ASSERT_TRUE(good);
    std::ofstream(photo(bad.file), std::ios::binary) << bad.make(*good);
    open();
    ASSERT_TRUE(pickPhoto(bad.file));
    EXPECT_TRUE(harness.hasText("Unusable picture"));
    ASSERT_TRUE(harness.alertPress("Ok"));
    harness.advance(100);
    fillNameAndSeed();
    ASSERT_TRUE(tickVersion("PC 1.9"));
    waitForCheck();
    tap(contactAt::kSend);
    EXPECT_TRUE(harness.hasText("Missing screenshot"));
}

const BadPicture kBadPictures[] = {
    {"truncated_jpeg", "cut.jpg", [](const std::string& jpeg) { return jpeg.substr(0, jpeg.size() / 2); }},
    {"text_named_png", "notes.png", [](const std::string&) { return std::string("just some words\n"); }},
    {"huge_png", "huge.png",
     [](const std::string&) {
         std::string png("\x89PNG\r\n\x1a\n", 8);
         png.resize(11 * 1024 * 1024, '\0');
         return png + std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
     }},
    {"jpeg_header_of_16000_by_16000", "bomb.jpg",
     [](const std::string&) { return pictures::jpegClaiming(16000, 16000); }},
    {"svg_named_jpg", "art.jpg", [](const std::string&) { return pictures::svgOfSize(30000, 30000); }},
};

INSTANTIATE_TEST_SUITE_P(Pictures, ContactBadPictureTest, ::testing::ValuesIn(kBadPictures),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace wk
