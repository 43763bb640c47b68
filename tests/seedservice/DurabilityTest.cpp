#include "RawHttp.hpp"
#include "ServiceFixture.hpp"
#include "ServiceProcess.hpp"
#include "VoteBurst.hpp"

#include <csignal>
#include <fstream>
#include <set>
#include <vector>

class DurabilityTest : public ServiceFixture {};

TEST_F(DurabilityTest, EveryAnsweredVoteSurvivesKillNineMidBurst)
{
    ServiceProcess service(dir());
    ASSERT_NE(service.port(), 0);
    // Enough answered votes that the kill lands while the writer is busy with more.
    constexpr std::size_t kBurst = 200;
    std::set<std::string> answered = votesAnsweredBeforeAKill(service, kBurst);

    ASSERT_GE(answered.size(), kBurst) << "only " << answered.size() << " votes were answered before the kill";
    std::size_t kept = 0;
    for (const std::string& udid : answered) {
        auto vote = store().ownVote(udid, "PC", seedservice::SeedKey{seedservice::SeedKey::Kind::Catalogue, 2});
        kept += vote.ok() && vote.value() == 4 ? 1u : 0u;
    }
    EXPECT_EQ(kept, answered.size());
    // The seed's totals moved with exactly the votes stored, none half-applied.
    auto stored = seed("PC", 2);
    EXPECT_GE(stored.votes, 4 + static_cast<int>(answered.size()));
    EXPECT_EQ(stored.stars - 14, 4 * (stored.votes - 4));
}

TEST_F(DurabilityTest, AStartRemovesWhatADeadProcessLeftHalfWritten)
{
    // A process that is gone, as one killed in the middle of writing would be.
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string dead = ".part-" + std::to_string(gone) + "-3";
    const std::string live = ".part-" + std::to_string(getpid()) + "-0";
    const std::vector<std::filesystem::path> leftovers{
        "db.sqlite" + dead,
        "snapshots/copy" + dead,
        "pending/picture" + dead,
        "pending/3/Cave_u3_2.jpg" + dead,
        "seeds/user_uploads/PC/1.8/2026/12-03/Cave_u2_1.jpg" + dead,
    };
    const std::vector<std::filesystem::path> kept{
        "pending/3/Cave_u3_1.jpg",
        "seeds/PC/1.8/glacier1.jpg",
        // An admin command at work while the service starts.
        "pending/picture" + live,
    };
    for (const auto& files : {leftovers, kept}) {
        for (const auto& file : files) {
            std::filesystem::create_directories((dir() / file).parent_path());
            std::ofstream(dir() / file) << "bytes";
        }
    }
    ServiceProcess service(dir());
    ASSERT_NE(service.port(), 0);
    for (const auto& file : leftovers)
        EXPECT_FALSE(std::filesystem::exists(dir() / file)) << file;
    for (const auto& file : kept)
        EXPECT_TRUE(std::filesystem::exists(dir() / file)) << file;
}
