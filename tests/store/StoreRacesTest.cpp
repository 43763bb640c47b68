/*
 * Sets many threads on one store at once and checks the rules that a lost update or a late check
 * would break: one vote per device, one owner per name, the upload limits, and totals that match
 * their rows. Racers add up their outcomes in atomic counters, and the expectations are checked
 * after race() returns. The last test instead kills a whole service process during a burst of
 * votes and compares what it answered with what the store kept.
 */
#include "StoreContractFixture.hpp"

#include "../seedservice/RawHttp.hpp"
#include "../seedservice/ServiceProcess.hpp"
#include "../seedservice/VoteBurst.hpp"

#include <csignal>
#include <set>

using seedservice::FavouriteChange;
using seedservice::FavouriteOutcome;
using seedservice::NicknameOutcome;
using seedservice::RatingOutcome;
using seedservice::SeedKey;
using seedservice::Status;
using seedservice::StoredUpload;
using seedservice::UploadRefusal;

namespace {

// The upload race relies on this number: 48 racers over 16 devices make three uploads for each,
// one more than a device may have waiting.
constexpr int kRacers = 48;

} // namespace

// The rules that compare rows, with many writers at once, and a killed service process.
template<typename Kind>
class StoreRaces : public StoreContract<Kind> {};

TYPED_TEST_SUITE(StoreRaces, StoreKinds, KindNames);

TYPED_TEST(StoreRaces, OneDeviceVotingFromManyRequestsAtOnceCountsOnce)
{
    std::atomic<int> counted{0};
    std::atomic<int> failed{0};
    // The racers send 1 to 5 stars, so the order in which they finish decides the final vote. The
    // checks below therefore hold for any winner.
    this->race(kRacers, [&](int racer) {
        auto outcome = this->store().rate("same", "PC", SeedKey{SeedKey::Kind::Catalogue, 1}, 1 + racer % 5);
        if (!outcome.ok())
            ++failed;
        else if (outcome.value() == RatingOutcome::Counted)
            ++counted;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(counted, 1);
    auto seed = this->seed("PC", 1);
    EXPECT_EQ(seed.votes, 1);
    // With a single vote counted, the seed's star sum must equal that device's stored vote. A
    // difference would mean a change of vote was added to the sum from an outdated value.
    EXPECT_EQ(seed.stars, this->store().ownVote("same", "PC", SeedKey{SeedKey::Kind::Catalogue, 1}).value());
}

TYPED_TEST(StoreRaces, ManyDevicesClaimingOneNameAtOnceLeaveItWithOne)
{
    std::atomic<int> claimed{0};
    std::atomic<int> failed{0};
    this->race(kRacers, [&](int racer) {
        // The same name in different cases: one name all the same.
        auto outcome = this->store().claimNickname("d" + std::to_string(racer), racer % 2 ? "Shared" : "SHARED");
        if (!outcome.ok())
            ++failed;
        else if (outcome.value() == NicknameOutcome::Claimed)
            ++claimed;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(claimed, 1);
    int holders = 0;
    // Counts the devices that ended up with a nickname, which also catches a claim that was
    // refused but stored all the same.
    for (int racer = 0; racer < kRacers; ++racer)
        holders += this->store().nickname("d" + std::to_string(racer)).value().has_value() ? 1 : 0;
    EXPECT_EQ(holders, 1);
}

TYPED_TEST(StoreRaces, UploadsRacingForTheLastPlacesNeverPassTheLimits)
{
    // Twelve places in all, two per device: 48 uploads from 16 devices race for them.
    const seedservice::PendingUploads limits{2, 12};
    std::atomic<int> admitted{0};
    std::atomic<int> failed{0};
    // Each racer sends its own receipt, so none can be taken for a resend of another. Sixteen
    // devices with two places each could fill 32, so the total of 12 is the limit that binds, and
    // exactly 12 must get in.
    this->race(kRacers, [&](int racer) {
        StoredUpload draft;
        draft.platform = "PC";
        draft.seed = "Race" + std::to_string(racer);
        draft.version = "1.8";
        draft.udid = "d" + std::to_string(racer % 16);
        auto outcome = this->store().admitUpload(draft, limits, "r" + std::to_string(racer),
                                                 [](StoredUpload&) { return Status::success(); });
        if (!outcome.ok())
            ++failed;
        else if (outcome.value().refusal == UploadRefusal::None)
            ++admitted;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(admitted, 12);
    EXPECT_EQ(this->store().pendingUploads("d0").value().total, 12);
    for (int device = 0; device < 16; ++device)
        EXPECT_LE(this->store().pendingUploads("d" + std::to_string(device)).value().ofDevice, 2);
}

TYPED_TEST(StoreRaces, FavouritesAndVotesOfManyDevicesAtOnceAllCount)
{
    std::atomic<int> failed{0};
    this->race(kRacers, [&](int racer) {
        std::string udid = "d" + std::to_string(racer);
        if (this->store().changeFavourite(udid, "PC", 2, FavouriteChange::Add).value() != FavouriteOutcome::Changed)
            ++failed;
        if (this->store().rate(udid, "PC", SeedKey{SeedKey::Kind::Catalogue, 2}, 5).value() != RatingOutcome::Counted)
            ++failed;
    });
    EXPECT_EQ(failed, 0);
    auto seed = this->seed("PC", 2);
    // Seed 2 starts with 3 favourites, 4 votes and 14 stars. With 48 racers it must end at 51, 52
    // and 14 + 5 * 48 = 254; a lost update would leave a smaller number.
    EXPECT_EQ(seed.favourited, 3 + kRacers);
    EXPECT_EQ(seed.votes, 4 + kRacers);
    EXPECT_EQ(seed.stars, 14 + 5 * kRacers);
}

TYPED_TEST(StoreRaces, EveryAnsweredVoteSurvivesAKillNineOfTheService)
{
    ServiceProcess service(this->folder(), ServiceProcess::Errors::Shown, {"--store", this->storeText()});
    ASSERT_NE(service.port(), 0);
    constexpr std::size_t kBurst = 150;
    // The devices whose votes were answered before the process was killed.
    std::set<std::string> answered = votesAnsweredBeforeAKill(service, kBurst);

    ASSERT_GE(answered.size(), kBurst) << "only " << answered.size() << " votes were answered before the kill";
    std::size_t kept = 0;
    for (const std::string& udid : answered) {
        // Read through the fixture's own handle, since the service is gone. A vote that is missing
        // or has other than 4 stars is not counted as kept.
        auto vote = this->store().ownVote(udid, "PC", SeedKey{SeedKey::Kind::Catalogue, 2});
        kept += vote.ok() && vote.value() == 4 ? 1u : 0u;
    }
    EXPECT_EQ(kept, answered.size());
    // The totals moved with exactly the votes stored, none half-applied.
    auto stored = this->seed("PC", 2);
    // At least, not exactly: a vote may have been stored just before the kill without its answer
    // getting out.
    EXPECT_GE(stored.votes, 4 + static_cast<int>(answered.size()));
    // Each stored vote of the burst gives 4 stars. With 150 stored, votes are 154 and stars 614,
    // and 600 equals 4 * 150.
    EXPECT_EQ(stored.stars - 14, 4 * (stored.votes - 4));
}
