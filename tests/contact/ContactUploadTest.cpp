/*
 * Drives the contact form from filling it in to the service's answer, and checks both the request
 * that goes out and what the user reads on screen. ContactUploadTest fills a whole form with
 * fillForm, the test arranges any failure, sends, and steps time in milliseconds to look between
 * capture, reading back and sending. readBody takes the request body apart again so that the
 * pictures can be checked. Failures come from network switches, from records in the service's
 * store, or from a folder standing where a capture file would go. Two tables run one test for each
 * kind of refusal and of unusable picture.
 */
#include "tests/contact/ContactFixture.hpp"

#include "platform/core/TextFile.hpp"
#include "platform/net/Base64.hpp"
#include "protocol/UploadLimits.hpp"
#include "scenes/stagehand.hpp"
#include "seedservice/store/Store.hpp"
#include "state/AppState.hpp"
#include "state/SceneNames.hpp"
#include "tests/pictures/HostilePictures.hpp"

#include <fstream>

namespace wk {

namespace {

// The pictures of an upload body, decoded, and the count it ends with; nothing when it is not that form.
struct BodyPictures {
    // Raw JPEG bytes, in the order of their numbers in the body.
    std::vector<std::string> jpegs;
    // All the text after the count's key, not checked against the number of pictures here; the
    // tests compare it themselves.
    std::string count;
};

// Walks the body from the front, with from as the position reached. In
// "image_file1=AAAA&image_file2=BBBB&image_count=2" the loop takes two pictures, finds no
// image_file3 and leaves "2" as the count. A skipped number or a foreign field ends the loop
// early, and the check for the count's key then returns nothing.
std::optional<BodyPictures> readBody(const std::string& body)
{
    BodyPictures read;
    std::size_t from = 0;
    for (int number = 1;; ++number) {
        // From the second picture on the '&' belongs to the key, because from is left standing on
        // it.
        std::string key = (number == 1 ? "image_file" : "&image_file") + std::to_string(number) + "=";
        if (body.compare(from, key.size(), key) != 0)
            break;
        from += key.size();
        // Base64 text has no '&' in it, so the next one ends this picture's value and opens the
        // next field.
        std::size_t end = body.find('&', from);
        auto decoded = base64Decode(body.substr(from, end - from));
        if (!decoded)
            return std::nullopt;
        read.jpegs.push_back(*decoded);
        from = end;
    }
    // This key has its '&' even with no picture before it, so a body without pictures is accepted
    // just when it begins with "&image_count=".
    const std::string countKey = "&image_count=";
    if (body.compare(from, countKey.size(), countKey) != 0)
        return std::nullopt;
    read.count = body.substr(from + countKey.size());
    return read;
}

} // namespace

// fillForm stops short of sending, which leaves a test room to set up a network or file failure
// between filling the form and pressing send.
class ContactUploadTest : public ContactTest {
protected:
    // Name, seed, "PC 1.9" ticked and answered, and the photos picked into the given slots (1 to 4).
    void fillForm(const std::vector<std::pair<int, std::string>>& photos, const std::string& name = "Steve Stone",
                  const std::string& seed = "Glacier Bay")
    {
        open();
        fillNameAndSeed(name, seed);
        ASSERT_TRUE(tickVersion("PC 1.9"));
        waitForCheck();
        // Photos are picked in the order given, so naming a slot twice replaces its first picture.
        // ASSERT_TRUE returns from the function it stands in, so this helper has to return void,
        // and a failure here does not by itself end the calling test.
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
    ASSERT_TRUE(harness.hasText("Available"));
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
    // The whole list is compared, so an added, missing or reordered query key fails the test. The
    // pictures are not among them; they travel in the body.
    std::vector<std::string> keys;
    for (const auto& pair : sent->query)
        keys.push_back(pair.first);
    EXPECT_EQ(
        keys,
        (std::vector<std::string>{"uploadSeed", "filename", "version", "platform", "udid", "from", "addText", "seed"}));
    // The seed goes up twice, as filename and as seed, and the ticked "PC 1.9" is split into
    // platform and version.
    EXPECT_EQ(sent->value("uploadSeed"), "Yes");
    EXPECT_EQ(sent->value("filename"), "Glacier Bay");
    EXPECT_EQ(sent->value("seed"), "Glacier Bay");
    EXPECT_EQ(sent->value("version"), "1.9");
    EXPECT_EQ(sent->value("platform"), "PC");
    EXPECT_EQ(sent->value("udid"), harness.state().udid);
    EXPECT_EQ(sent->value("from"), "Steve Stone");
    // The description box was never focused: its grey hint is no description.
    EXPECT_EQ(sent->value("addText"), "");

    auto pictures = readBody(sent->body);
    // Has to hold before pictures is dereferenced. On failure only the start of the body is
    // printed, since the rest is long Base64 text.
    ASSERT_TRUE(pictures) << sent->body.substr(0, 80);
    EXPECT_EQ(pictures->count, "2");
    // Three photos were picked but two go up, because slot 2 keeps just its latest one.
    ASSERT_EQ(pictures->jpegs.size(), 2u);
    for (const std::string& jpeg : pictures->jpegs)
        EXPECT_EQ(jpegSize(jpeg), (std::pair<int, int>{640, 424}));

    // By the time the success alert shows, the waiting notice and the capture files must already
    // be gone. Pressing Ok then leaves the form, whereas a failed upload stays on it.
    ASSERT_TRUE(harness.runUntilText("Upload completed", 1000));
    EXPECT_FALSE(harness.hasText("Submitting"));
    EXPECT_TRUE(temporaryFiles().empty());
    ASSERT_TRUE(harness.alertPress("Ok"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(currentScene(), kFeaturedScene);
}

TEST_F(ContactUploadTest, SendDuringAnUploadDoesNothing)
{
    fillForm({{1, "shot1.jpg"}});
    tap(contactAt::kSend);
    ASSERT_TRUE(harness.alertPress("Ok"));
    // At 300 ms the first upload has not sent its request yet, so the second tap falls into the
    // capture stage. By 1800 ms a second upload would have shown its "Reminder" question, which is
    // what the test looks for.
    harness.advance(300);
    tap(contactAt::kSend);
    harness.advance(1500);
    EXPECT_FALSE(harness.hasText("Reminder"));
    EXPECT_EQ(requestsWith("uploadSeed").size(), 1u);
}

TEST_F(ContactUploadTest, UploadThatGetsNoAnswerSaysSoAndKeepsTheForm)
{
    fillForm({{1, "shot1.jpg"}});
    // The switch stays on until clearSwitches, so it must be cleared before the second attempt
    // below can succeed.
    harness.network().fail("uploadSeed");
    ASSERT_TRUE(sendAndConfirm("Upload failed"));
    EXPECT_FALSE(harness.hasText("Upload completed"));
    EXPECT_FALSE(harness.hasText("Submitting"));
    EXPECT_TRUE(temporaryFiles().empty());
    ASSERT_TRUE(harness.alertPress("Ok"));
    harness.advance(100);
    EXPECT_EQ(currentScene(), kContactScene);
    EXPECT_TRUE(harness.hasText("Steve Stone"));
    EXPECT_TRUE(harness.hasText("Glacier Bay"));

    // The send button works again, and this time the upload arrives.
    harness.network().clearSwitches();
    ASSERT_TRUE(sendAndConfirm("Upload completed"));
    // The failed attempt counts as a request too, hence two.
    EXPECT_EQ(requestsWith("uploadSeed").size(), 2u);
}

TEST_F(ContactUploadTest, ValuesLongerThanTheServiceTakesAreRefusedBeforeSending)
{
    struct Case {
        const char* name;
        std::string from;
        std::string seed;
        std::string description;
        const char* title;
        const char* message;
    };
    const std::size_t nameBytes = protocol::kUploadName.maxBytes;
    const std::size_t seedBytes = protocol::kUploadSeed.maxBytes;
    const std::size_t descriptionBytes = protocol::kUploadDescription.maxBytes;
    // Lengths come from the protocol's limits while the expected messages spell the numbers out,
    // so the two must be kept in step. With a limit of 60, the accented name is one two-byte
    // letter and 59 single-byte ones: 60 letters but 61 bytes, refused only if bytes are counted.
    const Case cases[] = {
        {"name", std::string(nameBytes + 1, 'n'), "Glacier", "", "Name too long",
         "Please shorten your name to at most 60 characters"},
        // Counted in bytes, as the service counts them: 30 two-byte letters and one more.
        {"accented name", "\xC3\xA9" + std::string(nameBytes / 2 * 2 - 1, 'e'), "Glacier", "", "Name too long",
         "Please shorten your name to at most 60 characters"},
        {"seed", "Steve", std::string(seedBytes + 1, 's'), "", "Seed too long",
         "Please shorten the seed id to at most 100 characters"},
        {"description", "Steve", "Glacier", std::string(descriptionBytes + 1, 'd'), "Description too long",
         "Please shorten the description to at most 4000 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillForm({{1, "shot1.jpg"}}, c.from, c.seed);
        // The other cases leave the description box untouched.
        if (!c.description.empty()) {
            typeInto(contactAt::kDescriptionBox, c.description);
            pressReturn();
        }
        tap(contactAt::kSend);
        EXPECT_TRUE(harness.hasText(c.title));
        EXPECT_TRUE(harness.hasText(c.message));
        // The length check comes before the question whether to send, so that question must not
        // appear.
        EXPECT_FALSE(harness.hasText("Reminder"));
        ASSERT_TRUE(harness.alertPress("Ok"));
        harness.advance(100);
        EXPECT_TRUE(requestsWith("uploadSeed").empty());
        EXPECT_EQ(currentScene(), kContactScene);
        // Leaves the form so that the next case opens it anew; otherwise this case's values and
        // picture could carry over.
        tap(contactAt::kDone);
        ASSERT_TRUE(settle());
    }
}

// The counterpart of the refusals above: a value of exactly maxBytes passes and arrives uncut,
// while one byte more is refused.
TEST_F(ContactUploadTest, ValuesThatFillTheirFieldsToTheLimitGoUpAndTheTypedDescriptionWithThem)
{
    const std::string from(protocol::kUploadName.maxBytes, 'n');
    const std::string seed(protocol::kUploadSeed.maxBytes, 's');
    const std::string description(protocol::kUploadDescription.maxBytes, 'd');
    fillForm({{1, "shot1.jpg"}}, from, seed);
    typeInto(contactAt::kDescriptionBox, description);
    pressReturn();
    ASSERT_TRUE(sendAndConfirm("Upload completed"));
    auto sent = lastUpload();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->value("from"), from);
    EXPECT_EQ(sent->value("seed"), seed);
    EXPECT_EQ(sent->value("addText"), description);
}

TEST_F(ContactUploadTest, ScreenshotThatCannotBeCapturedIsLeftOutAndTheUserTold)
{
    // Slots 1 and 3 make the two numberings differ: captures are counted over the filled slots, so
    // the third slot's file is number 2. With slots 1 and 2 a message using the wrong number would
    // go unnoticed.
    fillForm({{1, "shot1.jpg"}, {3, "shot2.jpg"}});
    // A folder where the second capture would be written makes it fail.
    std::filesystem::create_directory(harness.temporary() / "suggest-capture-2.jpg");
    ASSERT_TRUE(sendAndConfirm("Screenshot left out"));
    // The user knows it as the third slot's.
    EXPECT_TRUE(harness.hasText("Screenshot 3 could not be prepared, so the seed is sent without it."));
    // The upload is already out while the alert still stands; it does not wait for Ok. The count
    // is that of the pictures really sent, not of the filled slots.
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
    // With its one picture gone the upload is given up before any request, instead of going out
    // with a count of 0.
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
    // Holds the answer back for 3000 ms. The request leaves at about 1300, so at 1400 it is under
    // way with both capture files still there, and its answer is due at about 4300.
    harness.network().delay(3000, "uploadSeed");
    tap(contactAt::kSend);
    ASSERT_TRUE(harness.alertPress("Ok"));
    harness.advance(1400);
    ASSERT_EQ(requestsWith("uploadSeed").size(), 1u);
    EXPECT_EQ(temporaryFiles().size(), 2u);

    // "Submitting" holds the user on the form, so only the app itself can change the scene now.
    harness.stagehand().changeScene(kFeaturedScene);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(temporaryFiles().empty());
    EXPECT_FALSE(harness.hasText("Submitting"));
    // Moves past 4400 ms, beyond the moment the answer was due, so a reaction to it would show by
    // now.
    harness.advance(3000);
    EXPECT_FALSE(harness.hasText("Upload completed"));
    EXPECT_EQ(currentScene(), kFeaturedScene);
}

// How the service may turn an upload down, and what the form then says.
struct UploadRefusal {
    // Becomes the end of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    // Makes the service refuse.
    void (*arrange)(AppHarness& harness);
    const char* title;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UploadRefusal. It makes failures show the case's name instead of the struct's bytes.
void PrintTo(const UploadRefusal& refusal, std::ostream* out) { *out << refusal.name; }

class ContactRefusedUploadTest : public ContactUploadTest, public ::testing::WithParamInterface<UploadRefusal> {};

TEST_P(ContactRefusedUploadTest, SaysWhyAndKeepsEverythingTyped)
{
    const UploadRefusal& refusal = GetParam();
    fillForm({{1, "shot1.jpg"}, {3, "shot2.jpg"}});
    typeInto(contactAt::kDescriptionBox, "Caves under the spawn");
    pressReturn();
    refusal.arrange(harness);
    ASSERT_TRUE(sendAndConfirm(refusal.title));
    EXPECT_TRUE(harness.hasText(refusal.message));
    EXPECT_FALSE(harness.hasText("Upload completed"));
    EXPECT_FALSE(harness.hasText("Submitting"));
    EXPECT_TRUE(temporaryFiles().empty());
    ASSERT_TRUE(harness.alertPress("Ok"));
    harness.advance(500);
    EXPECT_EQ(currentScene(), kContactScene);
    for (const char* typed : {"Steve Stone", "Glacier Bay", "Caves under the spawn"})
        EXPECT_TRUE(harness.hasText(typed)) << typed;

    // Nothing was lost: once the service takes it, the same form goes up whole.
    harness.network().clearSwitches();
    // Clearing the switches does not empty the store, so the waiting uploads from fiveWaiting are
    // rejected here to free the device's allowance. Ids are walked upwards from 1 until one has no
    // record, and uploads of other devices are left alone. ok() tells whether the lookup worked;
    // an empty value means there is no such id.
    for (int64_t id = 1;; ++id) {
        auto upload = harness.store().upload(id);
        ASSERT_TRUE(upload.ok());
        if (!upload.value())
            break;
        if (upload.value()->udid == harness.state().udid) {
            ASSERT_TRUE(harness.store().moderate(id, seedservice::Verdict::Reject, {}).ok());
        }
    }
    ASSERT_TRUE(sendAndConfirm("Upload completed"));
    auto sent = lastUpload();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->value("from"), "Steve Stone");
    EXPECT_EQ(sent->value("addText"), "Caves under the spawn");
}

// Five uploads of this device, straight into the service's store, waiting for review.
void fiveWaiting(AppHarness& harness)
{
    // Fills the allowance exactly, so the form's own upload is the one too many. The expected
    // message in kRefusals says 5, so it has to change together with this limit.
    for (int64_t i = 0; i < protocol::kMaxWaitingUploadsPerDevice; ++i) {
        seedservice::StoredUpload record;
        record.platform = "PC";
        record.seed = "Waiting" + std::to_string(i);
        record.user = "Steve";
        record.version = "1.9";
        record.date = "2026-12-03";
        record.status = seedservice::Moderation::Pending;
        // Must be the app's own udid: the limit is counted per device, and the clean-up in the
        // test finds these records by it.
        record.udid = harness.state().udid;
        ASSERT_TRUE(harness.store()
                        .addUpload(record, [](seedservice::StoredUpload&) { return seedservice::Status::success(); })
                        .ok());
    }
}

// Each arrange is a plain function pointer, so its lambda cannot capture anything and works
// through the harness it is given.
const UploadRefusal kRefusals[] = {
    {"five_waiting", fiveWaiting, "Waiting for review",
     "You already have 5 seeds waiting for review. You can send another one once they have been reviewed."},
    {"service_busy", [](AppHarness& h) { h.network().setStatus(503, "uploadSeed"); }, "Upload failed",
     "The service is busy just now. Please try again in a few minutes."},
    {"service_error", [](AppHarness& h) { h.network().setStatus(500, "uploadSeed"); }, "Upload failed",
     "The seed could not be uploaded. Please try again later."},
    // A service whose bounds have grown tighter than the form's.
    {"name_refused",
     [](AppHarness& h) {
         // The body names the refused field, and from it the form picks the alert its own length
         // check would show. "Steve Stone" has 11 bytes and passes that check, so the alert can
         // come only from the service's answer.
         h.network().setStatus(400, "uploadSeed");
         h.network().setBody(protocol::lengthRefusal(protocol::kUploadName.key) + "\n", "uploadSeed");
     },
     "Name too long", "Please shorten your name to at most 60 characters"},
    {"no_answer", [](AppHarness& h) { h.network().stall("uploadSeed"); }, "Upload failed",
     "The seed could not be sent. Please check your internet connection and try again."},
};

// Gives names such as
// Service/ContactRefusedUploadTest.SaysWhyAndKeepsEverythingTyped/five_waiting.
INSTANTIATE_TEST_SUITE_P(Service, ContactRefusedUploadTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A file that the form must turn down. make returns the bytes and the test writes them under the
// name in file, whose ending need not match the content.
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
    // Binary mode keeps line-end bytes as they are on every platform. The stream is a temporary,
    // so the file is closed and complete before it is picked.
    std::ofstream(photo(bad.file), std::ios::binary) << bad.make(*good);
    open();
    // The pick itself succeeds; the refusal comes afterwards, as an alert.
    ASSERT_TRUE(pickPhoto(bad.file));
    EXPECT_TRUE(harness.hasText("Unusable picture"));
    ASSERT_TRUE(harness.alertPress("Ok"));
    harness.advance(100);
    // Everything but the picture is filled in, so the alert on sending can be about the empty slot
    // alone.
    fillNameAndSeed();
    ASSERT_TRUE(tickVersion("PC 1.9"));
    waitForCheck();
    tap(contactAt::kSend);
    EXPECT_TRUE(harness.hasText("Missing screenshot"));
}

// The cases spoil different things: half a file, text under a picture's name, sheer file size, and
// dimensions. A picture of 16000 by 16000 would be 256 million pixels once decoded.
const BadPicture kBadPictures[] = {
    {"truncated_jpeg", "cut.jpg", [](const std::string& jpeg) { return jpeg.substr(0, jpeg.size() / 2); }},
    {"text_named_png", "notes.png", [](const std::string&) { return std::string("just some words\n"); }},
    {"huge_png", "huge.png",
     [](const std::string&) {
         std::string png("\x89PNG\r\n\x1a\n", 8);
         // Keeps the 8 signature bytes and pads with zeros to 11,534,336 bytes. The 12 bytes added
         // after it end the file as a PNG ends; their length is given because the text starts with
         // zero bytes, which would otherwise cut it to nothing.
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
