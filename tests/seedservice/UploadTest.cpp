/*
 * Sends uploads through the service's router and checks what comes of them: the record in the
 * store, the pictures in the pending folder and what is served under seeds. Most requests join a
 * query from uploadQuery to a body from bodyOf, with one thing changed where a refusal is wanted.
 * An accepted upload waits as pending until approveUpload or rejectUpload decides it. The tests
 * with threads check what requests share, which is the quota of a device and the memory budget for
 * decoding pictures. Checks by id rely on the first stored upload getting id 1.
 */
#include "ServiceFixture.hpp"
#include "UploadRequests.hpp"

#include "protocol/UploadLimits.hpp"
#include "seedservice/actions/AdminCommands.hpp"
#include "seedservice/actions/UploadIntake.hpp"
#include "seedservice/core/Limits.hpp"
#include "seedservice/pictures/PictureBudget.hpp"
#include "seedservice/pictures/PictureReencode.hpp"
#include "service/ScriptAnswers.hpp"
#include "tests/pictures/HostilePictures.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

class UploadTest : public ServiceFixture {
protected:
    // Counts the records with ids 1 to 19, whatever their status, so a test that uses it must
    // store fewer than 20 uploads.
    int64_t pendingCount()
    {
        int64_t count = 0;
        for (int64_t id = 1; id < 20; ++id) {
            auto upload = store().upload(id);
            count += upload.ok() && upload.value().has_value() ? 1 : 0;
        }
        return count;
    }
};

TEST_F(UploadTest, KeepsAPendingUploadsPicturesUnservedUntilApproved)
{
    std::vector<std::string> pictures{fakeJpeg('a'), fakeJpeg('b'), fakeJpeg('c')};
    // Makes sure that the body really holds a '+', which form decoding could turn into a blank;
    // without one the upload would not test that.
    ASSERT_NE(base64(pictures[0]).find('+'), std::string::npos);
    auto answer = post(uploadQuery("Big Cave!"), bodyOf(pictures));
    ASSERT_EQ(answer.status, 200) << answer.body;

    auto upload = store().upload(1);
    ASSERT_TRUE(upload.ok() && upload.value().has_value());
    const auto& record = *upload.value();
    EXPECT_EQ(record.status, seedservice::Moderation::Pending);
    EXPECT_EQ(record.seed, "Big Cave!");
    EXPECT_EQ(record.user, "Ann Lee");
    // The text sent was "Caves at 10, 64, -20\nand more"; the header is its first line.
    EXPECT_EQ(record.header, "Caves at 10, 64, -20");
    EXPECT_EQ(record.pictures, 3);
    // Blank and '!' are dropped from the typed seed and the id is added, so two uploads of one
    // seed get different names. The picture number follows when a file is named, as in
    // BigCave_u1_2.jpg.
    EXPECT_EQ(record.filename, "BigCave_u1_");
    // The path below cuts the date by position, so its length is checked first: 2026-12-03 would
    // give the folders 2026 and 12-03.
    ASSERT_EQ(record.date.size(), 10u);

    // Waiting for a moderator, the pictures are nowhere under what is served.
    EXPECT_EQ(filesUnder(dir() / "seeds"), 0u);
    EXPECT_EQ(filesUnder(dir() / "pending/1"), 3u);
    const std::string second = "/seeds/user_uploads/PC/1.8/" + record.date.substr(0, 4) + "/" + record.date.substr(5) +
        "/" + record.filename + "2.jpg";
    // Asks for the very address that answers 200 after approval, so the 404 comes from the status
    // of the upload and not from a wrong path.
    EXPECT_EQ(router().handle({"GET", second, "", ""}).status, 404);

    // A pending upload is not listed yet, but its seed already counts as taken.
    auto listed = get("getUserUploads=Yes&platform=PC&sqlQuery=" +
                      escape("WHERE version='1.8' AND status='approved' ORDER BY id DESC") + "&start=0&pop=50");
    EXPECT_EQ(listed.body, "[[0]]");
    EXPECT_EQ(
        get("checkSeed=Yes&seed=" + escape("Big Cave!") + "&version=" + escape("version='1.8'") + "&platform=PC").body,
        "Taken");

    // Approval has to make the pictures servable and clear the pending folder; the checks below
    // look at both.
    ASSERT_TRUE(seedservice::approveUpload(store(), dir(), 1).ok());
    auto served = router().handle({"GET", second, "", ""});
    ASSERT_EQ(served.status, 200);
    // Compares the JPEG start bytes alone, as a picture that was decoded and encoded again need
    // not equal the bytes that were sent.
    EXPECT_EQ(served.body.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(served.contentType, "image/jpeg");
    // With nosniff a browser keeps to the declared image type instead of guessing one from the
    // content.
    EXPECT_TRUE(std::find(served.headers.begin(), served.headers.end(),
                          std::pair<std::string, std::string>{"X-Content-Type-Options", "nosniff"}) !=
                served.headers.end());
    EXPECT_FALSE(std::filesystem::exists(dir() / "pending/1"));
}

TEST_F(UploadTest, TypedSeedTextNeverNamesAPathOutsideTheUploadFolder)
{
    ASSERT_EQ(post(uploadQuery("../../../evil"), bodyOf({fakeJpeg()})).status, 200);
    ASSERT_EQ(post(uploadQuery("/etc/passwd"), bodyOf({fakeJpeg()})).status, 200);
    ASSERT_EQ(post(uploadQuery("%%%"), bodyOf({fakeJpeg()})).status, 200);
    // Dots, slashes and percent signs drop out of the name. For "%%%" nothing is left, and the
    // name falls back to "seed".
    EXPECT_EQ(store().upload(1).value()->filename, "evil_u1_");
    EXPECT_EQ(store().upload(2).value()->filename, "etcpasswd_u2_");
    EXPECT_EQ(store().upload(3).value()->filename, "seed_u3_");
    EXPECT_EQ(filesUnder(dir() / "pending"), 3u);
    // Counts the pictures in the whole data folder: together with the three found under pending,
    // this shows that none was written elsewhere in it.
    std::size_t pictures = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir()))
        pictures += entry.path().extension() == ".jpg" ? 1u : 0u;
    EXPECT_EQ(pictures, 3u);
    EXPECT_FALSE(std::filesystem::exists(dir().parent_path() / "evil_u1_1.jpg"));
}

TEST_F(UploadTest, BrokenOrOversizedUploadsStoreNothing)
{
    // Ten bytes over the limit for one picture, with the start and end marks of a JPEG put in
    // place, so that the marks at both ends look right.
    std::string huge(seedservice::kMaxImageBytes + 10, 'x');
    huge.replace(0, 3, "\xFF\xD8\xFF");
    huge.replace(huge.size() - 2, 2, "\xFF\xD9");
    std::string good = "image_file1=" + base64(fakeJpeg());
    struct Case {
        const char* name;
        std::string query;
        std::string body;
    };
    // The cases cover the body first, from the picture count and numbering to Base64, picture
    // content and sizes, and then the fields of the query.
    const std::vector<Case> cases{
        {"no pictures", uploadQuery("a"), "image_count=0"},
        {"empty body", uploadQuery("a"), ""},
        {"count too high", uploadQuery("a"), good + "&image_count=2"},
        {"count missing", uploadQuery("a"), good},
        {"gap in numbers", uploadQuery("a"), "image_file2=" + base64(fakeJpeg()) + "&image_count=1"},
        {"five pictures", uploadQuery("a"), bodyOf({fakeJpeg(), fakeJpeg(), fakeJpeg(), fakeJpeg(), fakeJpeg()})},
        {"not base64", uploadQuery("a"), "image_file1=@@@@&image_count=1"},
        {"plus read as blank", uploadQuery("a"), "image_file1=" + std::string("/9j/ ") + "&image_count=1"},
        {"not a jpeg", uploadQuery("a"), bodyOf({"GIF89a-not-a-jpeg"})},
        {"truncated jpeg", uploadQuery("a"), bodyOf({fakeJpeg().substr(0, 20)})},
        {"picture too large", uploadQuery("a"), bodyOf({huge})},
        {"body too large", uploadQuery("a"), std::string(seedservice::kMaxBodyBytes + 1, 'A')},
        {"unknown version", uploadQuery("a", "9.9"), bodyOf({fakeJpeg()})},
        {"version as path", uploadQuery("a", "../1.8"), bodyOf({fakeJpeg()})},
        {"seed too long", uploadQuery(std::string(wk::protocol::kUploadSeed.maxBytes + 1, 's')), bodyOf({fakeJpeg()})},
        {"empty seed", uploadQuery(""), bodyOf({fakeJpeg()})},
        {"description too long",
         "uploadSeed=Yes&filename=a&version=1.8&platform=PC&udid=dev1&from=Ann&addText=" +
             std::string(wk::protocol::kUploadDescription.maxBytes + 1, 'd') + "&seed=a",
         bodyOf({fakeJpeg()})},
    };
    for (const Case& c : cases) {
        auto answer = post(c.query, c.body);
        // A refusal must be a 4xx: a 5xx would mean that bad input had made the service itself
        // fail.
        EXPECT_GE(answer.status, 400) << c.name;
        EXPECT_LT(answer.status, 500) << c.name;
    }
    // Checked after the whole list, so a case that left a record or a served file behind fails
    // here, without its name.
    EXPECT_EQ(pendingCount(), 0);
    EXPECT_EQ(filesUnder(dir() / "seeds"), 0u);
}

TEST_F(UploadTest, PicturesThatAreNotRealJpegsAndUploadsPastTheQuotaAreRefused)
{
    // An HTML page between the first and last marks of a JPEG. The lengths are given with the
    // bytes, and a check of the marks alone would let it through.
    const std::string jpegDressedPage =
        std::string("\xFF\xD8\xFF", 3) + "<html><script>alert(1)</script></html>" + std::string("\xFF\xD9", 2);
    EXPECT_EQ(post(uploadQuery("Trap"), bodyOf({jpegDressedPage})).status, 400);
    EXPECT_EQ(pendingCount(), 0);

    // Fills the quota of dev1, the default device of uploadQuery. The refused page above left no
    // record, so the first upload here has id 1, which is the one rejected below.
    for (int64_t i = 0; i < wk::protocol::kMaxWaitingUploadsPerDevice; ++i)
        ASSERT_EQ(post(uploadQuery("Cave" + std::to_string(i)), bodyOf({fakeJpeg()})).status, 200);
    // 429 is the HTTP status for too many requests, which sets the quota apart from a bad upload
    // with its 400.
    EXPECT_EQ(post(uploadQuery("OneTooMany"), bodyOf({fakeJpeg()})).status, 429);
    // Once one is decided, the device may upload again; a rejected upload's pictures are gone.
    ASSERT_TRUE(seedservice::rejectUpload(store(), dir(), 1).ok());
    EXPECT_FALSE(std::filesystem::exists(dir() / "pending/1"));
    EXPECT_EQ(post(uploadQuery("NowAllowed"), bodyOf({fakeJpeg()})).status, 200);
}

// The app names a refusal from the answer alone, so what the service answers must read back as its reason.
TEST_F(UploadTest, ARefusalReadsBackInTheAppAsItsReason)
{
    using Kind = wk::seedscript::UploadOutcome::Kind;
    // Posts to the real service and hands status and body to the app's own parser, so a change of
    // wording on either side fails here.
    auto outcome = [&](const std::string& query) {
        auto answer = post(query, bodyOf({fakeJpeg()}));
        return wk::seedscript::parseUpload({answer.status, answer.body, false});
    };
    // Gives one field a value of the wanted length and the others a short one. Fields are told
    // apart by address, so the caller must pass one of the protocol constants itself, not a copy.
    // The fill is a plain letter, one byte that needs no escaping, so the length counted is the
    // length sent.
    auto withField = [](const wk::protocol::UploadField& field, std::size_t bytes, char fill = 'x') {
        std::string value(bytes, fill);
        std::string query = "uploadSeed=Yes&filename=a&version=1.8&platform=PC&udid=dev1";
        for (const auto* sent : {&wk::protocol::kUploadName, &wk::protocol::kUploadDescription})
            query += "&" + std::string(sent->key) + "=" + (sent == &field ? value : "Ann");
        return query + "&seed=" + (&field == &wk::protocol::kUploadSeed ? value : "a");
    };
    for (const auto* field :
         {&wk::protocol::kUploadName, &wk::protocol::kUploadSeed, &wk::protocol::kUploadDescription}) {
        SCOPED_TRACE(field->key);
        auto tooLong = outcome(withField(*field, field->maxBytes + 1));
        EXPECT_EQ(tooLong.kind, Kind::TooLong);
        // Compares pointers: the parser has to point at the same protocol constant that the query
        // was built from.
        EXPECT_EQ(tooLong.field, field);
    }
    // An unknown version has no reason of its own in the app and reads back as the general
    // failure.
    EXPECT_EQ(outcome(uploadQuery("a", "9.9")).kind, Kind::Failed);
    // Limits themselves are taken: these values fill their fields to the last byte.
    for (int64_t i = 0; i < wk::protocol::kMaxWaitingUploadsPerDevice; ++i) {
        // The first upload fills the name, the second the seed and later ones the description. It
        // stays a reference because withField compares addresses.
        const auto& field = i == 0 ? wk::protocol::kUploadName
            : i == 1               ? wk::protocol::kUploadSeed
                                   : wk::protocol::kUploadDescription;
        ASSERT_EQ(outcome(withField(field, field.maxBytes, static_cast<char>('a' + i))).kind, Kind::Stored);
    }
    // The loop above used up the quota with uploads at their limits, so even a small one is now
    // refused.
    EXPECT_EQ(outcome(uploadQuery("OneTooMany")).kind, Kind::DeviceQueueFull);
}

TEST_F(UploadTest, UploadsArrivingTogetherStillKeepToTheDevicesQuota)
{
    // Sized before the threads start, so each thread writes its own element and no lock is needed;
    // the results are read after the joins.
    std::vector<int> statuses(12);
    std::vector<std::thread> uploaders;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        uploaders.emplace_back(
            [&, i] { statuses[i] = post(uploadQuery("Together" + std::to_string(i)), bodyOf({fakeJpeg()})).status; });
    }
    for (auto& uploader : uploaders)
        uploader.join();
    // Which uploads win depends on timing, so the numbers of 200 and 429 are compared and not
    // their places. If counting the waiting uploads and adding one were separate steps, two
    // threads could both take the last place.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), wk::protocol::kMaxWaitingUploadsPerDevice);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429),
              static_cast<long>(statuses.size()) - wk::protocol::kMaxWaitingUploadsPerDevice);
    EXPECT_EQ(pendingCount(), wk::protocol::kMaxWaitingUploadsPerDevice);
}

TEST_F(UploadTest, PictureBombsAreRefusedFromTheirHeaderBeforeAnyDecoding)
{
    struct Bomb {
        const char* name;
        std::string picture;
        const char* reason;
    };
    // Small files whose headers claim large sizes: 20000 x 20000 is 400 million pixels. The 4097 x
    // 16 case has just 65,552, so it is the limit on one side that refuses it.
    const Bomb bombs[] = {
        {"20000 x 20000", wk::pictures::jpegClaiming(20000, 20000), "picture too large: 20000 x 20000"},
        {"16000 x 16000", wk::pictures::jpegClaiming(16000, 16000), "picture too large: 16000 x 16000"},
        {"one side too long", wk::pictures::jpegClaiming(4097, 16), "picture too large: 4097 x 16"},
        {"no height", wk::pictures::jpegClaiming(640, 0), "picture without a size"},
    };
    for (const auto& bomb : bombs) {
        SCOPED_TRACE(bomb.name);
        ASSERT_LT(bomb.picture.size(), 1000u);
        // The sound picture goes first, so the answer has to name picture 2, and one bad picture
        // refuses the whole upload.
        auto answer = post(uploadQuery("Bomb"), bodyOf({fakeJpeg(), bomb.picture}));
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body, std::string("picture 2: ") + bomb.reason + "\n");
    }

    // Four at once, as a client in a hurry sends them: each refused, nothing kept, the budget untouched.
    std::vector<int> statuses(4);
    std::vector<std::thread> uploaders;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        uploaders.emplace_back([&, i] {
            std::string query = uploadQuery("Bomb" + std::to_string(i));
            // Gives each thread a device of its own, dev10 to dev13, so that the quota of dev1
            // plays no part. The 9 is the length of "udid=dev1".
            query.replace(query.find("udid=dev1"), 9, "udid=dev" + std::to_string(i + 10));
            statuses[i] = post(query, bodyOf({wk::pictures::jpegClaiming(20000, 20000)})).status;
        });
    }
    for (auto& uploader : uploaders)
        uploader.join();
    EXPECT_EQ(statuses, std::vector<int>(4, 400));
    EXPECT_EQ(pendingCount(), 0);
    EXPECT_EQ(filesUnder(dir() / "pending"), 0u);
}

TEST_F(UploadTest, APictureWaitsForRoomInTheDecodeBudgetAllWorkersShare)
{
    // Every byte of the budget held, as by four large pictures decoding on other workers.
    auto others = router().pictureBudget().claim(seedservice::PictureBudget::kDefaultBytes);
    // While this claim is held, the budget has no byte left for the upload.
    ASSERT_TRUE(others);
    std::atomic<bool> answered{false};
    int status = 0;
    // Runs on its own thread because post does not return until there is room. The status is
    // written before answered is set and read after the join.
    std::thread upload([&] {
        status = post(uploadQuery("Patient"), bodyOf({fakeJpeg()})).status;
        answered = true;
    });
    // Bounded only so that a broken budget fails the test instead of hanging it.
    for (int i = 0; i < 5000 && router().pictureBudget().waiting() == 0 && !answered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // EXPECT and not ASSERT: an early return here would destroy a thread that was not joined,
    // which ends the whole test program.
    EXPECT_EQ(router().pictureBudget().waiting(), 1);
    EXPECT_FALSE(answered);
    // Gives the bytes back, which lets the waiting upload go on; joining before this would wait
    // for an upload that has no room yet.
    others.reset();
    upload.join();
    EXPECT_EQ(status, 200);
    EXPECT_EQ(pendingCount(), 1);
}

TEST(PictureBudget, APictureThatFindsNoRoomInTimeIsRefusedAsBusyAndOneLargerThanAllAtOnce)
{
    std::string body = "image_file1=" + base64(fakeJpeg()) + "&image_count=1";
    // 16 x 16 x 4 is 1024 bytes, just enough for the one test picture. With a wait of 0 ms a claim
    // without room fails at once.
    seedservice::PictureBudget budget(16 * 16 * 4, std::chrono::milliseconds(0));
    {
        // One byte held leaves 1023, too few for the picture. The claim ends with this block, and
        // the same body then passes below.
        auto held = budget.claim(1);
        ASSERT_TRUE(held);
        auto refused = seedservice::parseUploadBody(body, budget);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), seedservice::kPicturesBusy);
    }
    EXPECT_TRUE(seedservice::parseUploadBody(body, budget));
    // One byte more than the whole budget could never fit, so it is refused without waiting, and
    // no waiter is left behind.
    EXPECT_FALSE(budget.claim(16 * 16 * 4 + 1));
    EXPECT_EQ(budget.waiting(), 0);
}
