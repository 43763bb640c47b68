/*
 * Runs the approve and reject commands on uploads posted through the service and checks what each
 * verdict leaves behind: the stored state, the public list, whether the seed may be suggested
 * again, and which picture files exist and are served. A table of verdict sequences covers the
 * allowed and the refused transitions, and two further tests cover an unknown id and a missing
 * picture. Every case in the table adds one upload to the same database, so ids follow the order
 * of the cases and list counts are compared as differences.
 */
#include "ServiceFixture.hpp"
#include "UploadRequests.hpp"

#include "seedservice/actions/AdminCommands.hpp"

#include <nlohmann/json.hpp>

using seedservice::Moderation;

namespace {

// Selects which admin command a step calls. It is separate from seedservice::Verdict, so importing
// that whole namespace here would make the name ambiguous.
enum class Verdict { Approve, Reject };

struct Step {
    Verdict verdict;
    // Empty when the step succeeds; otherwise a word its refusal names.
    const char* refusal = "";
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    // The state and listing expected after the last step, so a refused step must leave what the
    // steps before it produced.
    Moderation state;
    bool listed;
};

} // namespace

class ModerationTest : public ServiceFixture {
protected:
    int64_t listedUploads()
    {
        auto answer = get("getUserUploads=Yes&platform=PC&sqlQuery=" +
                          escape("WHERE version='1.8' AND status='approved' ORDER BY id DESC") + "&start=0&pop=50");
        // The answer is an array whose last element is an array too; the first number in that one
        // is the count of listed uploads.
        return nlohmann::json::parse(answer.body).back()[0].get<int64_t>();
    }

    std::string checkSeed(const std::string& seed)
    {
        // The version travels as a condition, version='1.8', not a bare number, so its quotes and
        // equals sign have to be escaped.
        return get("checkSeed=Yes&seed=" + seed + "&version=" + escape("version='1.8'") + "&platform=PC").body;
    }
};

TEST_F(ModerationTest, VerdictsFollowTheStatesAndPicturesAreServedOnlyWhileApproved)
{
    // Repeating a verdict succeeds and changes nothing, while approving after a rejection or
    // withdrawal is refused with a word naming the state. Two cases end approved with two pictures
    // each, which gives the 4 files expected under seeds at the end.
    const std::vector<Case> cases{
        {"approve", {{Verdict::Approve}}, Moderation::Approved, true},
        {"approve twice", {{Verdict::Approve}, {Verdict::Approve}}, Moderation::Approved, true},
        {"reject", {{Verdict::Reject}}, Moderation::Rejected, false},
        {"reject twice", {{Verdict::Reject}, {Verdict::Reject}}, Moderation::Rejected, false},
        {"reject after approve withdraws", {{Verdict::Approve}, {Verdict::Reject}}, Moderation::Withdrawn, false},
        {"approve after reject is refused",
         {{Verdict::Reject}, {Verdict::Approve, "rejected"}},
         Moderation::Rejected,
         false},
        {"approve after withdrawal is refused",
         {{Verdict::Approve}, {Verdict::Reject}, {Verdict::Approve, "withdrawn"}},
         Moderation::Withdrawn,
         false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // A device of its own for each case, so none runs into the limit of uploads waiting.
        std::string seed = "Case" + std::to_string(i);
        ASSERT_EQ(
            post(uploadQuery(seed, "1.8", "mod" + std::to_string(i)), bodyOf({fakeJpeg('a'), fakeJpeg('b')})).status,
            200)
            << c.name;
        // One upload is posted per case, so case 0 has id 1 and case 6 has id 7. Adding another
        // upload inside the loop would break this.
        int64_t id = static_cast<int64_t>(i) + 1;
        auto upload = store().upload(id).value();
        ASSERT_TRUE(upload.has_value()) << c.name;
        // Counted after the post and before any verdict. Approved uploads of earlier cases stay
        // listed, so only the difference says something about this case.
        int64_t listedBefore = listedUploads();

        for (const Step& step : c.steps) {
            auto said = step.verdict == Verdict::Approve ? seedservice::approveUpload(store(), dir(), id)
                                                         : seedservice::rejectUpload(store(), dir(), id);
            std::string refusal = step.refusal;
            // An empty refusal means the step must succeed, so success and emptiness have to agree
            // in both directions.
            ASSERT_EQ(said.ok(), refusal.empty()) << c.name << ": " << (said ? said.value() : said.error());
            if (!said) {
                EXPECT_NE(said.error().find(refusal), std::string::npos) << c.name << ": " << said.error();
            }
        }

        EXPECT_EQ(store().upload(id).value()->status, c.state) << c.name;
        EXPECT_EQ(listedUploads() - listedBefore, c.listed ? 1 : 0) << c.name;
        // A seed taken down or turned away may be suggested again.
        EXPECT_EQ(checkSeed(seed), c.listed ? "Taken" : "Free") << c.name;
        // The year becomes a folder of its own: the date 2026-12-03 gives 2026/12-03.
        std::string folder = "/seeds/user_uploads/PC/1.8/" + upload->date.substr(0, 4) + "/" + upload->date.substr(5);
        for (int n = 1; n <= 2; ++n) {
            auto picture =
                router().handle({"GET", folder + "/" + upload->filename + std::to_string(n) + ".jpg", "", ""});
            EXPECT_EQ(picture.status, c.listed ? 200 : 404) << c.name << ", picture " << n;
        }
        // Holds for both verdicts: approved pictures have moved out and rejected ones are deleted,
        // so nothing waits under this id.
        EXPECT_FALSE(std::filesystem::exists(dir() / "pending" / std::to_string(id))) << c.name;
    }
    // Only the approved uploads' pictures are left anywhere.
    EXPECT_EQ(filesUnder(dir() / "seeds"), 4u);
    EXPECT_EQ(filesUnder(dir() / "pending"), 0u);
}

TEST_F(ModerationTest, AVerdictOnAnUnknownUploadSaysSoAndChangesNothing)
{
    ASSERT_EQ(post(uploadQuery("Known"), bodyOf({fakeJpeg()})).status, 200);
    // Both commands run while this list is built, before the first check, so the checks after the
    // loop see the effect of both.
    for (auto said : {seedservice::approveUpload(store(), dir(), 7), seedservice::rejectUpload(store(), dir(), 7)}) {
        ASSERT_FALSE(said.ok());
        EXPECT_EQ(said.error(), "no upload 7");
    }
    EXPECT_EQ(store().upload(1).value()->status, Moderation::Pending);
    EXPECT_EQ(filesUnder(dir() / "pending/1"), 1u);
}

TEST_F(ModerationTest, AnUploadWhosePicturesAreGoneIsNotApproved)
{
    ASSERT_EQ(post(uploadQuery("Lost"), bodyOf({fakeJpeg('a'), fakeJpeg('b')})).status, 200);
    // Pending pictures are named from the seed, the upload's id and the picture's number. The
    // second one is removed so that the first is still there to be moved when approval meets the
    // gap.
    std::filesystem::remove(dir() / "pending/1" / "Lost_u1_2.jpg");
    auto said = seedservice::approveUpload(store(), dir(), 1);
    ASSERT_FALSE(said.ok());
    EXPECT_NE(said.error().find("picture 2"), std::string::npos) << said.error();
    EXPECT_EQ(store().upload(1).value()->status, Moderation::Pending);
    EXPECT_EQ(listedUploads(), 0);
    EXPECT_EQ(filesUnder(dir() / "seeds"), 0u);
    // Approval is all or nothing: picture 1 is still pending and nothing has reached seeds, so a
    // refused approval leaves no half-published upload.
    EXPECT_TRUE(std::filesystem::exists(dir() / "pending/1" / "Lost_u1_1.jpg"));
}
