/*
 * Runs one set of behaviour tests against both kinds of store, SQLite and PostgreSQL, so that
 * callers can rely on the same answers from either. Each test starts from the fixture's fresh
 * store and small catalogue, makes its changes through the public calls of the store and reads the
 * results back, in some tests through a second handle on the same data. Many are tables of steps
 * worked through in order on one store, so a row's expected result can depend on the rows before
 * it. Expected counts build on the numbers the catalogue starts with.
 */
#include "StoreContractFixture.hpp"

#include "seedservice/core/Limits.hpp"
#include "seedservice/store/UploadFilter.hpp"

#include <SQLiteCpp/SQLiteCpp.h>

#include <tuple>

using seedservice::CommentOutcome;
using seedservice::FavouriteChange;
using seedservice::FavouriteOutcome;
using seedservice::Moderation;
using seedservice::NicknameOutcome;
using seedservice::RatingOutcome;
using seedservice::SeedKey;
using seedservice::Status;
using seedservice::StoredUpload;
using seedservice::UploadRefusal;
using seedservice::Verdict;

// The kind travels with the id, so a catalogue row and an upload that share a number remain two
// different seeds for votes and comments.
constexpr SeedKey catalogueSeed(int64_t id) { return SeedKey{SeedKey::Kind::Catalogue, id}; }
constexpr SeedKey uploadSeed(int64_t id) { return SeedKey{SeedKey::Kind::Upload, id}; }

// Has to stand before the first TYPED_TEST of the suite. Each test below is then built once per
// kind in StoreKinds, and the fixture skips a kind that gives a reason for it.
TYPED_TEST_SUITE(StoreContract, StoreKinds, KindNames);

// Versions come back in the order they were added, which puts the single iOS version at index 3
// behind the three of PC. A version belongs to its platform: 1.9 is known for PC and not for iOS.
TYPED_TEST(StoreContract, CatalogueRowsReadBackAsWrittenAndUnknownVersionsAreRefusedOrAdded)
{
    auto& store = this->store();
    auto versions = store.versions();
    ASSERT_TRUE(versions.ok());
    ASSERT_EQ(versions.value().size(), 4u);
    EXPECT_EQ(versions.value()[0].version, "1.7");
    EXPECT_EQ(versions.value()[0].latest, seedservice::Latest::No);
    EXPECT_EQ(versions.value()[3].platform, "iOS");
    EXPECT_TRUE(store.isVersionOf("PC", "1.9").value());
    EXPECT_FALSE(store.isVersionOf("iOS", "1.9").value());

    auto harbour = this->seed("PC", 2);
    EXPECT_EQ(harbour.seed, "Harbour");
    EXPECT_EQ(harbour.user, "Bo");
    EXPECT_EQ(harbour.directions, "Village at 0, 70, 0");
    EXPECT_EQ(harbour.votes, 4);
    EXPECT_EQ(harbour.stars, 14);
    EXPECT_EQ(harbour.favourited, 3);
    EXPECT_FALSE(store.seed("PC", 99).value().has_value());
    // An unknown id is a successful answer with nothing in it, while an unknown platform is a
    // failure. Callers have to tell the two apart.
    EXPECT_FALSE(store.seed("Amiga", 1).ok());

    // All or nothing: the second seed's unknown version refuses the first as well.
    std::vector<seedservice::SeedRecord> refused{{"PC", 0, "A", "", "", "", "", 0, 0, 0, "1.8", "", 0},
                                                 {"PC", 0, "B", "", "", "", "", 0, 0, 0, "2.0", "", 0}};
    EXPECT_FALSE(store.insertSeeds(refused, seedservice::UnknownVersions::Refuse).ok());
    EXPECT_EQ(store.countSeeds("PC").value(), 2);
    // Id 0 takes the next id; a given id replaces the row.
    ASSERT_TRUE(store.insertSeeds(refused, seedservice::UnknownVersions::AddAsOlder).ok());
    // The 2 catalogue seeds plus the 2 of the batch. They get ids 3 and 4, so the refused attempt
    // before has used up no id.
    EXPECT_EQ(store.countSeeds("PC").value(), 4);
    EXPECT_EQ(this->seed("PC", 3).seed, "A");
    EXPECT_EQ(this->seed("PC", 4).seed, "B");
    EXPECT_TRUE(store.isVersionOf("PC", "2.0").value());
    // A version that came in with a seed goes to the end of the list and is not marked as latest,
    // so an import cannot make it a current one.
    EXPECT_EQ(store.versions().value().back().latest, seedservice::Latest::No);
    ASSERT_TRUE(
        store
            .insertSeeds({{"PC", 3, "A2", "", "", "", "", 0, 0, 0, "1.8", "", 0}}, seedservice::UnknownVersions::Refuse)
            .ok());
    EXPECT_EQ(this->seed("PC", 3).seed, "A2");
    EXPECT_EQ(store.countSeeds("PC").value(), 4);
}

// A seed is taken when its exact text is known under at least one of the versions asked for. Every
// upload here has version 1.8, so "Waiting" is found through the second entry of {1.9, 1.8}. An
// empty version list matches nothing, another case of letters is another seed, and a rejected
// upload frees its text again. The quotes in the last row must reach the query as plain text.
TYPED_TEST(StoreContract, ASeedIsTakenByACatalogueRowOrAWaitingOrListedUpload)
{
    this->upload("d1", "Waiting");
    this->upload("d1", "Listed", Moderation::Approved);
    this->upload("d1", "Refused", Moderation::Rejected);
    struct Case {
        const char* seed;
        std::vector<std::string> versions;
        bool taken;
    };
    const std::vector<Case> cases{
        {"Glacier", {"1.8"}, true},        {"Glacier", {"1.7", "1.9"}, false}, {"Glacier", {}, false},
        {"Waiting", {"1.9", "1.8"}, true}, {"Listed", {"1.8"}, true},          {"Refused", {"1.8"}, false},
        {"glacier", {"1.8"}, false},       {"Wait'ing\"", {"1.8"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(this->store().seedTaken("PC", c.seed, c.versions).value(), c.taken) << c.seed;
}

TYPED_TEST(StoreContract, DevicesKeepTheirLatestPushTokenAndPictureSwitch)
{
    auto& store = this->store();
    ASSERT_TRUE(store.registerDevice("d1", "token-a").ok());
    ASSERT_TRUE(store.registerDevice("d1", "token-b").ok());
    EXPECT_FALSE(store.picturesOff("d1").value());
    ASSERT_TRUE(store.setPicturesOff("d1", true).ok());
    EXPECT_TRUE(store.picturesOff("d1").value());
    // No device d2 was ever registered; that reads as the switch not being set and is no failure.
    EXPECT_FALSE(store.picturesOff("d2").value());
    ASSERT_TRUE(store.setPicturesOff("d1", false).ok());
    EXPECT_FALSE(store.picturesOff("d1").value());
}

// Harbour starts with 4 votes and 14 stars. The 5 from d1 makes that 5 and 19, the change to 3
// leaves 5 votes and takes the stars to 17, and the 4 from d2 ends at 6 and 21. A seed that does
// not exist and an upload still waiting for moderation both answer UnknownSeed.
TYPED_TEST(StoreContract, AVoteCountsOncePerDeviceAndAChangeMovesOnlyTheStars)
{
    auto& store = this->store();
    StoredUpload listed = this->upload("poster", "Listed", Moderation::Approved);
    StoredUpload waiting = this->upload("poster", "Waiting");
    struct Case {
        const char* udid;
        SeedKey key;
        int stars;
        RatingOutcome outcome;
    };
    const std::vector<Case> cases{
        {"d1", catalogueSeed(2), 5, RatingOutcome::Counted},
        {"d1", catalogueSeed(2), 3, RatingOutcome::Changed},
        {"d2", catalogueSeed(2), 4, RatingOutcome::Counted},
        {"d1", catalogueSeed(9), 4, RatingOutcome::UnknownSeed},
        {"d1", uploadSeed(listed.id), 2, RatingOutcome::Counted},
        {"d1", uploadSeed(waiting.id), 2, RatingOutcome::UnknownSeed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.rate(c.udid, "PC", c.key, c.stars).value(), c.outcome) << c.udid << " " << c.key.text();
    auto harbour = this->seed("PC", 2);
    EXPECT_EQ(harbour.votes, 6);
    EXPECT_EQ(harbour.stars, 14 + 3 + 4);
    EXPECT_EQ(store.ownVote("d1", "PC", catalogueSeed(2)).value(), 3);
    EXPECT_EQ(store.ownVote("d3", "PC", catalogueSeed(2)).value(), std::nullopt);
    // The platform is part of what a vote belongs to: the vote d1 gave to PC seed 2 must not show
    // up under the same number on iOS.
    EXPECT_EQ(store.ownVote("d1", "iOS", catalogueSeed(2)).value(), std::nullopt);
    auto rated = store.upload(listed.id).value();
    ASSERT_TRUE(rated.has_value());
    EXPECT_EQ(rated->votes, 1);
    EXPECT_EQ(rated->stars, 2);
    EXPECT_FALSE(store.rate("d1", "Amiga", catalogueSeed(1), 3).ok());
}

// Giving a seed with its id sets the counts to the given numbers instead of adding to them. By
// then the row stands at 5 votes, 19 stars and 4 favourites, and it must read 9, 30 and 7
// afterwards.
TYPED_TEST(StoreContract, ASeedGivenAgainBringsItsCountsWhichLaterVotesAddTo)
{
    auto& store = this->store();
    ASSERT_EQ(store.rate("d1", "PC", catalogueSeed(2), 5).value(), RatingOutcome::Counted);
    ASSERT_EQ(store.changeFavourite("d1", "PC", 2, FavouriteChange::Add).value(), FavouriteOutcome::Changed);
    seedservice::SeedRecord harbour = this->seed("PC", 2);
    harbour.votes = 9;
    harbour.stars = 30;
    harbour.favourited = 7;
    ASSERT_TRUE(store.insertSeeds({harbour}, seedservice::UnknownVersions::Refuse).ok());
    auto given = this->seed("PC", 2);
    EXPECT_EQ(std::tuple(given.votes, given.stars, given.favourited), std::tuple(9, 30, 7));
    ASSERT_EQ(store.rate("d2", "PC", catalogueSeed(2), 4).value(), RatingOutcome::Counted);
    // The answer is Changed and not Unchanged, so what d1 marked as favourite has outlived the
    // replacing of the row. The count goes from the given 7 to 6, and the vote of d2 makes 9 and
    // 30 into 10 and 34.
    ASSERT_EQ(store.changeFavourite("d1", "PC", 2, FavouriteChange::Remove).value(), FavouriteOutcome::Changed);
    auto later = this->seed("PC", 2);
    EXPECT_EQ(std::tuple(later.votes, later.stars, later.favourited), std::tuple(10, 34, 6));
}

TYPED_TEST(StoreContract, AFavouriteCountsOncePerDeviceAndNeverBelowNothing)
{
    struct Step {
        const char* udid;
        int64_t id;
        FavouriteChange change;
        FavouriteOutcome outcome;
        int favourited;
    };
    // The rows share one store and must stay in this order. Repeating an Add or a Remove answers
    // Unchanged and leaves the count alone, which keeps it from rising twice or falling below 0.
    const std::vector<Step> steps{
        {"d1", 1, FavouriteChange::Add, FavouriteOutcome::Changed, 1},
        {"d1", 1, FavouriteChange::Add, FavouriteOutcome::Unchanged, 1},
        {"d2", 1, FavouriteChange::Add, FavouriteOutcome::Changed, 2},
        {"d1", 1, FavouriteChange::Remove, FavouriteOutcome::Changed, 1},
        {"d1", 1, FavouriteChange::Remove, FavouriteOutcome::Unchanged, 1},
        {"d2", 1, FavouriteChange::Remove, FavouriteOutcome::Changed, 0},
        {"d1", 7, FavouriteChange::Add, FavouriteOutcome::UnknownSeed, 0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(this->store().changeFavourite(step.udid, "PC", step.id, step.change).value(), step.outcome)
            << step.udid;
        // Reads seed 1 after every step, also after the last one, which names the unknown seed 7:
        // that attempt must leave the count of seed 1 at 0.
        EXPECT_EQ(this->seed("PC", 1).favourited, step.favourited) << step.udid;
    }
}

// Names are compared without regard to case, so "ANN" and "ann" both meet the "Ann" of d1. A
// device can hold several names at once, and the one claimed last is the one it goes by.
TYPED_TEST(StoreContract, ANameStaysWithItsFirstDeviceWhichKeepsOnlyItsLastFew)
{
    auto& store = this->store();
    EXPECT_EQ(store.nickname("d1").value(), std::nullopt);
    EXPECT_EQ(store.claimNickname("d1", "Ann").value(), NicknameOutcome::Claimed);
    EXPECT_EQ(store.claimNickname("d2", "ANN").value(), NicknameOutcome::Taken);
    EXPECT_EQ(store.claimNickname("d1", "Bea").value(), NicknameOutcome::Claimed);
    EXPECT_EQ(store.nickname("d1").value(), "Bea");
    // Moved on, the device still holds its earlier name.
    EXPECT_EQ(store.claimNickname("d2", "ann").value(), NicknameOutcome::Taken);
    // Using Ann again makes it the newest; claiming more names gives up the one unused for longest.
    EXPECT_EQ(store.claimNickname("d1", "Ann").value(), NicknameOutcome::Claimed);
    // One fewer than the limit, because Ann takes a place as well. With a limit of 3, for example,
    // d1 would end up holding Ann, Name0 and Name1, and Bea, now the name unused for longest,
    // would be given up.
    for (int i = 0; i < seedservice::kMaxNicknamesPerDevice - 1; ++i)
        ASSERT_EQ(store.claimNickname("d1", "Name" + std::to_string(i)).value(), NicknameOutcome::Claimed);
    EXPECT_EQ(store.claimNickname("d2", "bea").value(), NicknameOutcome::Claimed);
    EXPECT_EQ(store.claimNickname("d2", "Ann").value(), NicknameOutcome::Taken);
    // The new owner's own spelling is kept; nothing remains of the "Bea" that d1 had claimed.
    EXPECT_EQ(store.nickname("d2").value(), "bea");
}

// The sender must hold the nickname on the comment, in any case of letters. Using another device's
// name and using one nobody has claimed are both answered with NotOwner. Only after that does the
// seed matter, as in the row where Bo writes to the unknown seed 8.
TYPED_TEST(StoreContract, ACommentNeedsTheSendersOwnNameAndAKnownSeed)
{
    auto& store = this->store();
    ASSERT_EQ(store.claimNickname("d1", "Ann").value(), NicknameOutcome::Claimed);
    ASSERT_EQ(store.claimNickname("d2", "Bo").value(), NicknameOutcome::Claimed);
    StoredUpload listed = this->upload("poster", "Listed", Moderation::Approved);
    auto comment = [](const char* udid, const char* nickname, SeedKey key, const char* message) {
        return seedservice::CommentRecord{"PC", key, udid, nickname, message, "Harbour", "1.7"};
    };
    struct Case {
        seedservice::CommentRecord comment;
        CommentOutcome outcome;
    };
    const std::vector<Case> cases{
        {comment("d1", "ann", catalogueSeed(2), "first"), CommentOutcome::Added},
        {comment("d1", "Bo", catalogueSeed(2), "not mine"), CommentOutcome::NotOwner},
        {comment("d3", "Cy", catalogueSeed(2), "no name"), CommentOutcome::NotOwner},
        {comment("d2", "Bo", catalogueSeed(2), "second"), CommentOutcome::Added},
        {comment("d2", "Bo", catalogueSeed(8), "nowhere"), CommentOutcome::UnknownSeed},
        {comment("d2", "Bo", uploadSeed(listed.id), "on an upload"), CommentOutcome::Added},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.addComment(c.comment).value(), c.outcome) << c.comment.message;
    auto comments = store.comments("PC", catalogueSeed(2)).value();
    ASSERT_EQ(comments.size(), 2u);
    // Kept under the owner's spelling of the name, in the order written.
    EXPECT_EQ(comments[0].nickname, "Ann");
    EXPECT_EQ(comments[0].message, "first");
    EXPECT_EQ(comments[1].message, "second");
    EXPECT_EQ(store.comments("PC", uploadSeed(listed.id)).value().size(), 1u);
    // Inserting comments in bulk asks for no ownership: "x" never claimed a name, and "Anyone" is
    // stored as given.
    ASSERT_TRUE(store.insertComments({comment("x", "Anyone", catalogueSeed(1), "imported")}).ok());
    EXPECT_EQ(store.comments("PC", catalogueSeed(1)).value().at(0).nickname, "Anyone");
}

TYPED_TEST(StoreContract, NewsIsListedNewestFirstAndTheFeedKeepsARecentWindow)
{
    auto& store = this->store();
    // Id 0 leaves the numbering to the store, which returns the id it chose. Later news must get a
    // higher one.
    auto first = store.addNews({0, "Hello", "First news", "01 Dec 2026"});
    auto second = store.addNews({0, "Again", "Second news", "02 Dec 2026"});
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_GT(second.value(), first.value());
    auto news = store.news().value();
    ASSERT_EQ(news.size(), 2u);
    EXPECT_EQ(news[0].header, "Again");
    EXPECT_EQ(news[1].news, "First news");
    EXPECT_EQ(news[1].date, "01 Dec 2026");

    // Three posts more than are kept, so the count can only come out right if adding a post also
    // trims the feed.
    const int64_t posts = seedservice::kKeptSocialPosts + 3;
    for (int64_t i = 0; i < posts; ++i)
        ASSERT_TRUE(store.addSocialPost({"m" + std::to_string(i), "", "", "", "", ""}).ok());
    EXPECT_EQ(store.countSocialPosts().value(), seedservice::kKeptSocialPosts);
}

// The limits allow 2 waiting uploads per device and 3 in all. The third new upload of d1 is
// therefore refused with DeviceFull, and the first of d3 with AllFull, as d1 and d2 already fill
// the 3 places. A receipt counts per device: r1 is a duplicate for d1 but new for d2.
TYPED_TEST(StoreContract, UploadsAreAdmittedWithinTheLimitsAndAResendIsStoredOnce)
{
    auto& store = this->store();
    // Called once the record has its id, since the file name is made from it. What it writes to
    // the record must be in the result of the admission, which the loop below checks.
    auto place = [](StoredUpload& record) {
        record.filename = "u" + std::to_string(record.id);
        return Status::success();
    };
    StoredUpload draft;
    draft.platform = "PC";
    draft.seed = "Admitted";
    draft.version = "1.8";
    draft.udid = "d1";
    const seedservice::PendingUploads limits{2, 3};
    struct Step {
        const char* udid;
        const char* receipt;
        UploadRefusal refusal;
    };
    const std::vector<Step> steps{
        {"d1", "r1", UploadRefusal::None}, {"d1", "r1", UploadRefusal::Duplicate},
        {"d1", "r2", UploadRefusal::None}, {"d1", "r3", UploadRefusal::DeviceFull},
        {"d2", "r1", UploadRefusal::None}, {"d3", "r1", UploadRefusal::AllFull},
    };
    for (const Step& step : steps) {
        draft.udid = step.udid;
        auto admitted = store.admitUpload(draft, limits, step.receipt, place);
        ASSERT_TRUE(admitted.ok()) << admitted.error();
        EXPECT_EQ(admitted.value().refusal, step.refusal) << step.udid << " " << step.receipt;
        if (step.refusal == UploadRefusal::None) {
            EXPECT_EQ(admitted.value().record.filename, "u" + std::to_string(admitted.value().record.id));
        }
    }
    EXPECT_TRUE(store.recentlyReceived("d1", "r2").value());
    // A refused upload leaves no receipt behind, so d3 can send the same one again later without
    // being told it is a duplicate.
    EXPECT_FALSE(store.recentlyReceived("d3", "r1").value());
    auto pending = store.pendingUploads("d1").value();
    EXPECT_EQ(pending.ofDevice, 2);
    EXPECT_EQ(pending.total, 3);
    auto waiting = store.waitingUploads().value();
    ASSERT_EQ(waiting.size(), 3u);
    // Waiting uploads are listed oldest first, which puts the one from d2, admitted last, at the
    // end.
    EXPECT_LT(waiting[0].id, waiting[2].id);
    EXPECT_EQ(waiting[2].udid, "d2");
    EXPECT_EQ(waiting[0].status, Moderation::Pending);

    // Pictures that cannot be placed leave no upload behind.
    auto failed = store.addUpload(draft, [](StoredUpload&) { return Status::failure("disk full"); });
    EXPECT_FALSE(failed.ok());
    // The loop left the draft with the udid d3, which has nothing waiting. A row that survived the
    // failed placing would show here as 1.
    EXPECT_EQ(store.pendingUploads("d3").value().ofDevice, 0);

    // An unknown platform is refused by every way in, and none of a batch holding one is stored.
    StoredUpload elsewhere = draft;
    elsewhere.platform = "Amiga";
    elsewhere.udid = "d4";
    EXPECT_FALSE(store.addUpload(elsewhere, place).ok());
    EXPECT_FALSE(store.admitUpload(elsewhere, limits, "r9", place).ok());
    StoredUpload known = elsewhere;
    known.platform = "PC";
    // The valid record comes first, so a store that wrote row by row without undoing would leave
    // it behind for d4.
    EXPECT_FALSE(store.insertUploads({known, elsewhere}, [](StoredUpload&) {}).ok());
    EXPECT_EQ(store.pendingUploads("d4").value().ofDevice, 0);
    EXPECT_EQ(store.waitingUploads().value().size(), 3u);
}

// Approval can be taken back, which makes an upload Withdrawn, but neither a withdrawn nor a
// rejected one can be approved again. Such a verdict without effect still returns a value; an
// empty one means there is no upload with that id, as for 999.
TYPED_TEST(StoreContract, VerdictsFollowTheModerationStates)
{
    auto& store = this->store();
    struct Case {
        std::vector<Verdict> verdicts;
        Moderation state;
    };
    const std::vector<Case> cases{
        {{Verdict::Approve}, Moderation::Approved},
        {{Verdict::Reject}, Moderation::Rejected},
        {{Verdict::Approve, Verdict::Reject}, Moderation::Withdrawn},
        {{Verdict::Reject, Verdict::Approve}, Moderation::Rejected},
        {{Verdict::Approve, Verdict::Reject, Verdict::Approve}, Moderation::Withdrawn},
    };
    for (const Case& c : cases) {
        StoredUpload record = this->upload("d1", "Moderated");
        // With nullptr there is no publishing step, and the verdict alone decides the state.
        for (Verdict verdict : c.verdicts)
            ASSERT_TRUE(store.moderate(record.id, verdict, nullptr).value().has_value());
        EXPECT_EQ(store.upload(record.id).value()->status, c.state) << c.verdicts.size();
    }
    EXPECT_FALSE(store.moderate(999, Verdict::Approve, nullptr).value().has_value());
    // Approval stands only with its pictures published.
    StoredUpload record = this->upload("d1", "Unpublished");
    EXPECT_FALSE(store
                     .moderate(record.id, Verdict::Approve,
                               [](const StoredUpload&) { return Status::failure("cannot move the pictures"); })
                     .ok());
    // The failed publishing must leave the upload Pending, or the second approval below could not
    // start from that state and report it as the one before.
    EXPECT_EQ(store.upload(record.id).value()->status, Moderation::Pending);
    auto change = store.moderate(record.id, Verdict::Approve, [](const StoredUpload&) { return Status::success(); });
    ASSERT_TRUE(change.ok() && change.value());
    EXPECT_EQ(change.value()->before, Moderation::Pending);
    EXPECT_EQ(change.value()->after, Moderation::Approved);
    EXPECT_EQ(change.value()->upload.seed, "Unpublished");
    EXPECT_EQ(store.latestApproved(5).value().front().id, record.id);
}

// The total counts every match and not just the page, so a start past the end gives no records but
// still 4. Start is a number of rows to skip: with the newest first, skipping 2 and taking 1 gives
// the second upload made. One matching word is enough, and no words means no restriction, whereas
// no versions means no result.
TYPED_TEST(StoreContract, ListedUploadsAreFilteredOrderedPagedAndSearched)
{
    auto& store = this->store();
    std::vector<int64_t> ids;
    for (const char* seedText : {"Alpha", "Beta", "Gamma", "Delta"})
        ids.push_back(this->upload("d1", seedText, Moderation::Approved).id);
    // Left waiting for moderation, so it must not appear in any page or total below.
    this->upload("d1", "Hidden");
    // Beta gets the best average, Gamma a good one from more votes; Alpha and Delta none.
    ASSERT_EQ(store.rate("v1", "PC", uploadSeed(ids[1]), 5).value(), RatingOutcome::Counted);
    // Beta has an average of 5 from one vote and Gamma an average of 4 from two, 8 stars in all,
    // so ordering by the sum of stars would swap them. Alpha and Delta, both without votes, follow
    // in the order of their ids.
    ASSERT_EQ(store.rate("v1", "PC", uploadSeed(ids[2]), 4).value(), RatingOutcome::Counted);
    ASSERT_EQ(store.rate("v2", "PC", uploadSeed(ids[2]), 4).value(), RatingOutcome::Counted);
    auto idsOf = [](const seedservice::UploadPage& page) {
        std::vector<int64_t> found;
        for (const auto& record : page.records)
            found.push_back(record->id);
        return found;
    };
    using seedservice::UploadOrder;
    struct Case {
        const char* name;
        seedservice::UploadFilter filter;
        int64_t start;
        int pop;
        std::vector<int64_t> page;
        int64_t total;
    };
    const std::vector<Case> cases{
        {"newest", {{}, {"1.8"}, UploadOrder::Newest}, 0, 10, {ids[3], ids[2], ids[1], ids[0]}, 4},
        {"newest, second page", {{}, {"1.8"}, UploadOrder::Newest}, 2, 1, {ids[1]}, 4},
        {"past the end", {{}, {"1.8"}, UploadOrder::Newest}, 9, 5, {}, 4},
        {"rating", {{}, {"1.8"}, UploadOrder::Rating}, 0, 10, {ids[1], ids[2], ids[0], ids[3]}, 4},
        {"words in any case", {{"GAMMA", "delta"}, {"1.8"}, UploadOrder::Newest}, 0, 10, {ids[3], ids[2]}, 2},
        {"a wildcard is a letter", {{"%"}, {"1.8"}, UploadOrder::Newest}, 0, 10, {}, 0},
        {"other version", {{}, {"1.9"}, UploadOrder::Newest}, 0, 10, {}, 0},
        {"no version", {{}, {}, UploadOrder::Newest}, 0, 10, {}, 0},
    };
    for (const Case& c : cases) {
        auto page = store.approvedUploads("PC", c.filter, c.start, c.pop);
        ASSERT_TRUE(page.ok()) << c.name << ": " << page.error();
        EXPECT_EQ(idsOf(page.value()), c.page) << c.name;
        EXPECT_EQ(page.value().total, c.total) << c.name;
    }
    auto searched = store.searchUploads("PC", wk::parseSearch("Gam"), 0, 10);
    ASSERT_TRUE(searched.ok());
    EXPECT_EQ(idsOf(searched.value()), std::vector<int64_t>{ids[2]});
    // The word occurs only in the directions the fixture writes for each upload, so the search has
    // to cover them too. The waiting upload has it as well and is not counted.
    EXPECT_EQ(store.searchUploads("PC", wk::parseSearch("around"), 0, 10).value().total, 4);
    EXPECT_FALSE(store.approvedUploads("Amiga", {{}, {"1.8"}, UploadOrder::Newest}, 0, 10).ok());
}

// The second handle stands for another service process on the same data. Changes are made in turn
// on either side and read on the opposite one, since it is not enough for a handle to notice its
// own.
TYPED_TEST(StoreContract, AChangeThroughOneHandleIsReadThroughAnotherAtOnce)
{
    auto opened = this->open();
    ASSERT_TRUE(opened.ok()) << opened.error();
    seedservice::Store& other = opened.value();
    seedservice::UploadFilter newest{{}, {"1.8"}, seedservice::UploadOrder::Newest};
    // Both keep the list of the first page; a change on one must not leave the other's answer old.
    int64_t first = this->upload("d1", "First", Moderation::Approved).id;
    EXPECT_EQ(other.approvedUploads("PC", newest, 0, 10).value().total, 1);
    EXPECT_EQ(this->store().approvedUploads("PC", newest, 0, 10).value().total, 1);
    int64_t generation = other.uploadGeneration().value();
    StoredUpload second = this->upload("d1", "Second");
    ASSERT_TRUE(this->store().moderate(second.id, Verdict::Approve, nullptr).ok());
    EXPECT_NE(other.uploadGeneration().value(), generation);
    auto page = other.approvedUploads("PC", newest, 0, 10).value();
    ASSERT_EQ(page.total, 2);
    EXPECT_EQ(page.records.front()->id, second.id);
    // Rejecting the approved first upload withdraws it, so the list of the other handle must
    // shrink from 2 to 1.
    ASSERT_TRUE(other.moderate(first, Verdict::Reject, nullptr).ok());
    EXPECT_EQ(this->store().approvedUploads("PC", newest, 0, 10).value().total, 1);

    ASSERT_EQ(other.rate("d9", "PC", catalogueSeed(1), 5).value(), RatingOutcome::Counted);
    EXPECT_EQ(this->store().ownVote("d9", "PC", catalogueSeed(1)).value(), 5);
    ASSERT_EQ(other.claimNickname("d9", "Niner").value(), NicknameOutcome::Claimed);
    EXPECT_EQ(this->store().claimNickname("d8", "niner").value(), NicknameOutcome::Taken);
}

// A handle's own vote must raise its catalogue generation, while an upload must leave it where it
// is. For changes made elsewhere the test compares only for a difference, so callers should not
// expect those marks to rise by a certain step.
TYPED_TEST(StoreContract, TheCatalogueGenerationsMoveWithCatalogueChangesFromAnyHandle)
{
    auto& store = this->store();
    auto opened = this->open();
    ASSERT_TRUE(opened.ok());
    uint64_t generation = store.catalogueGeneration();
    ASSERT_EQ(store.rate("d1", "PC", catalogueSeed(1), 4).value(), RatingOutcome::Counted);
    EXPECT_GT(store.catalogueGeneration(), generation);
    // Uploads are not the catalogue.
    generation = store.catalogueGeneration();
    this->upload("d1", "Elsewhere");
    EXPECT_EQ(store.catalogueGeneration(), generation);
    // Another handle's change is seen by the marks an export is scheduled by: a new seed as the data
    // version, which does not wait, a count at least through one of the three.
    auto marks = [&] {
        int64_t version = store.dataVersion().value();
        return std::tuple{version, store.catalogueGeneration(), store.seedGeneration()};
    };
    auto before = marks();
    ASSERT_EQ(opened.value().changeFavourite("d1", "PC", 2, FavouriteChange::Add).value(), FavouriteOutcome::Changed);
    EXPECT_NE(marks(), before);
    // Read afresh, because the favourite just added may already have moved the data version and
    // would hide whether the new version does.
    int64_t version = store.dataVersion().value();
    ASSERT_TRUE(opened.value().addVersion({"PC", "2.0", seedservice::Latest::Yes}).ok());
    EXPECT_NE(store.dataVersion().value(), version);
    // Seeds and versions through this handle are news as well.
    uint64_t seeds = store.seedGeneration();
    version = store.dataVersion().value();
    ASSERT_TRUE(store
                    .insertSeeds({{"PC", 0, "New", "", "", "", "", 0, 0, 0, "1.8", "", 0}},
                                 seedservice::UnknownVersions::Refuse)
                    .ok());
    // Either mark may carry the news of an insert through this handle. Code that watches just one
    // of them can miss it, so the two have to be compared together.
    EXPECT_TRUE(store.seedGeneration() != seeds || store.dataVersion().value() != version);
}

// The arguments after the digest are the time the session ends, the present time and the number of
// sessions kept. The end itself no longer counts: b, ending at 150, is dead at 150, while a is
// still live at 149.
TYPED_TEST(StoreContract, AdminSessionsRunOutKeepANoticeOnceAndStayFew)
{
    auto& store = this->store();
    ASSERT_TRUE(store.openAdminSession("a", 200, 100, 3).ok());
    ASSERT_TRUE(store.openAdminSession("b", 150, 100, 3).ok());
    EXPECT_TRUE(store.adminSessionLive("a", 149).value());
    EXPECT_FALSE(store.adminSessionLive("b", 150).value());
    EXPECT_FALSE(store.adminSessionLive("unknown", 100).value());

    // A notice is read once, by any handle, and none is kept for a session that ran out.
    ASSERT_TRUE(store.setAdminNotice("a", "approved 7").ok());
    auto opened = this->open();
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(opened.value().takeAdminNotice("a", 120).value(), "approved 7");
    EXPECT_EQ(store.takeAdminNotice("a", 120).value(), "");
    // Leaving a notice takes no time and succeeds; it is the reading at 160, past the end of b at
    // 150, that must come back empty.
    ASSERT_TRUE(store.setAdminNotice("b", "late").ok());
    EXPECT_EQ(store.takeAdminNotice("b", 160).value(), "");

    // Beyond the kept number, those closest to running out go first.
    for (auto [digest, expires] : {std::pair{"c", 300}, {"d", 400}, {"e", 500}})
        ASSERT_TRUE(store.openAdminSession(digest, expires, 100, 3).ok());
    // Asked at time 100, when a and b would both still be running, so only the limit of 3 can have
    // removed them. Opening d pushes out b, which ends at 150, and opening e pushes out a, which
    // ends at 200.
    for (auto [digest, live] : {std::pair{"a", false}, {"b", false}, {"c", true}, {"d", true}, {"e", true}})
        EXPECT_EQ(store.adminSessionLive(digest, 100).value(), live) << digest;

    ASSERT_TRUE(store.closeAdminSession("d").ok());
    EXPECT_FALSE(store.adminSessionLive("d", 100).value());
    EXPECT_TRUE(opened.value().adminSessionLive("e", 100).value());
}

// The first function does its work inside the group, and the second is told how the commit went. A
// refused call in between must neither undo the vote before it nor make the commit fail.
TYPED_TEST(StoreContract, WorkInAWriterGroupCommitsTogetherAndARefusedPartStandsAlone)
{
    auto& store = this->store();
    std::mutex mutex;
    std::condition_variable told;
    std::optional<Status> committed;
    // Starts as a success, so the check for a failure further down can only pass if the work has
    // run and stored the refusal.
    seedservice::Result<RatingOutcome> unknown = RatingOutcome::Counted;
    store.inWriterGroup(
        [&] {
            EXPECT_EQ(store.rate("g1", "PC", catalogueSeed(1), 5).value(), RatingOutcome::Counted);
            unknown = store.rate("g1", "Amiga", catalogueSeed(1), 5);
            // A refused upload takes back its own row, and only that.
            EXPECT_FALSE(
                store.addUpload(this->upload("g1", "Kept"), [](StoredUpload&) { return Status::failure("refused"); })
                    .ok());
        },
        [&](const Status& status) {
            std::lock_guard lock(mutex);
            committed = status;
            told.notify_all();
        });
    std::unique_lock lock(mutex);
    // The condition is checked before any waiting, so a commit reported before this point is not
    // missed. The time limit turns a report that never comes into a failed test instead of a hang.
    ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(60), [&] { return committed.has_value(); }));
    EXPECT_TRUE(committed->ok());
    EXPECT_FALSE(unknown.ok());
    EXPECT_EQ(store.ownVote("g1", "PC", catalogueSeed(1)).value(), 5);
    // The fixture's upload stores "Kept", and the refused call then tries to add a copy of it. A
    // count of 1 means the copy is gone and the original stayed; 0 or 2 would mean too much or too
    // little was taken back.
    EXPECT_EQ(store.pendingUploads("g1").value().ofDevice, 1);
    EXPECT_EQ(this->seed("PC", 1).votes, 1);
}

// The copy is an SQLite file whichever kind the store is, so both are read here with the same
// queries. It lies in the test's folder and is removed with it.
TYPED_TEST(StoreContract, TheCatalogueCopyHoldsEveryCatalogueRowAndTheVersionKeys)
{
    auto target = this->folder() / "copy.sqlite";
    ASSERT_TRUE(this->store().copyCatalogue(target).ok());
    SQLite::Database copy(target.string(), SQLite::OPEN_READONLY);
    EXPECT_EQ(copy.execAndGet("SELECT COUNT(*) FROM \"PC\"").getInt(), 2);
    EXPECT_EQ(copy.execAndGet("SELECT COUNT(*) FROM \"iOS\"").getInt(), 1);
    // A platform without seeds still needs its table, as the query would throw if it were missing.
    EXPECT_EQ(copy.execAndGet("SELECT COUNT(*) FROM \"Xbox\"").getInt(), 0);
    EXPECT_EQ(copy.execAndGet("SELECT user || '|' || directions || '|' || stars FROM \"PC\" WHERE id = 2").getString(),
              "Bo|Village at 0, 70, 0|14");
    SQLite::Statement versions(copy, "SELECT id, version, latest FROM \"Versions\" ORDER BY id");
    std::vector<std::string> found;
    int64_t lastId = 0;
    while (versions.executeStep()) {
        EXPECT_GT(versions.getColumn(0).getInt64(), lastId);
        lastId = versions.getColumn(0).getInt64();
        found.push_back(versions.getColumn(1).getString() + "/" + versions.getColumn(2).getString());
    }
    // The versions keep the order they were added in; sorted as text, 0.10 would come first. The
    // number after the slash is the latest mark, 0 for the old 1.7 and 1 for the current ones.
    EXPECT_EQ(found, (std::vector<std::string>{"1.7/0", "1.8/1", "1.9/1", "0.10/1"}));
}
