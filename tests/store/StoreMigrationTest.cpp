/*
 * Fills a SQLite store through the public store calls, moves it into a new PostgreSQL database
 * with migrateStore, and then works on the copy as a running service would. SetUp writes the
 * source rows and creates the target; the test checks the reported row counts, the values read
 * back, and writes that depend on moved rows. The order matters: the reads come before the writes
 * that would change their answers, and the second migration comes last because it needs a target
 * that already holds rows.
 */
#include "StoreContractFixture.hpp"

#include "seedservice/store/StoreMigration.hpp"

using seedservice::Moderation;
using seedservice::NicknameOutcome;
using seedservice::SeedKey;
using seedservice::Status;
using seedservice::Verdict;

// A SQLite store with a row in every table, moved into PostgreSQL.
class StoreMigration : public StoreContract<SqliteKind> {
protected:
    // The base SetUp runs first because it provides the source store. The target needs a
    // PostgreSQL server: missing programs skip the test, while a server that has them but did not
    // start fails it.
    void SetUp() override
    {
        StoreContract<SqliteKind>::SetUp();
        if (auto why = PostgresKind::skipReason())
            GTEST_SKIP() << *why;
        ASSERT_EQ(PostgresServer::shared().whyNot(), "");
        auto& store = this->store();
        ASSERT_TRUE(store.registerDevice("d1", "token").ok());
        ASSERT_TRUE(store.setPicturesOff("d2", true).ok());
        ASSERT_TRUE(store.rate("d1", "PC", SeedKey{SeedKey::Kind::Catalogue, 1}, 4).ok());
        ASSERT_TRUE(store.changeFavourite("d1", "PC", 2, seedservice::FavouriteChange::Add).ok());
        // Two claims by one device leave one current nickname but two owned names. That is why the
        // test expects one row in nicknames and two in nickname_owners.
        ASSERT_EQ(store.claimNickname("d1", "Ann").value(), NicknameOutcome::Claimed);
        ASSERT_EQ(store.claimNickname("d1", "Bea").value(), NicknameOutcome::Claimed);
        // The quotes and the backslash here, and the tab and newline in the news below, are
        // characters that a text copy between databases must carry over unchanged.
        ASSERT_TRUE(store
                        .addComment({"PC", SeedKey{SeedKey::Kind::Catalogue, 2}, "d1", "Bea", "Fine \"port\"\\ here",
                                     "Harbour", "1.7"})
                        .ok());
        m_listed = upload("d1", "Listed", Moderation::Approved).id;
        upload("d1", "Waiting");
        // Admission goes through admitUpload and not upload() so that a receipt is stored too; it
        // is the one row expected in upload_receipts.
        ASSERT_TRUE(store
                        .admitUpload(seedservice::StoredUpload{0, "PC", "Admitted", "", "", "", "", 0, 0, 0, "1.8", "",
                                                               Moderation::Pending, "d3"},
                                     {2, 10}, "receipt", [](seedservice::StoredUpload&) { return Status::success(); })
                        .ok());
        ASSERT_TRUE(store.addNews({0, "Hello", "News with\ttab and\nnewline", "01 Dec 2026"}).ok());
        ASSERT_TRUE(store.addSocialPost({"m", "l", "p", "n", "c", "d"}).ok());
        static int count = 0;
        // The process id and the counter give each set-up its own database name, such as
        // migrated_4242_0, so the target starts empty.
        m_url = PostgresServer::shared().createDatabase("migrated_" + std::to_string(getpid()) + "_" +
                                                        std::to_string(count++));
    }

    // The progress lines migrateStore reported, compared as whole lines.
    std::vector<std::string> lines;
    std::string m_url;
    // The id of the approved upload, kept to find the same row again after the move.
    int64_t m_listed = 0;
};

TEST_F(StoreMigration, EveryRowArrivesCountedAndTheStoreGoesOnFromThem)
{
    auto moved = seedservice::migrateStore(folder() / "store.sqlite", m_url,
                                           [this](const std::string& line) { lines.push_back(line); });
    ASSERT_TRUE(moved.ok()) << moved.error();
    EXPECT_NE(moved.value().find("moved "), std::string::npos);
    EXPECT_NE(moved.value().find(" s"), std::string::npos);
    for (const char* counted :
         {"PC: 2 rows", "iOS: 1 rows", "Versions: 4 rows", "devices: 1 rows", "device_status: 1 rows", "votes: 1 rows",
          "favourites: 1 rows", "nicknames: 1 rows", "nickname_owners: 2 rows", "comments: 1 rows", "uploads: 3 rows",
          "upload_receipts: 1 rows", "news: 1 rows", "social_posts: 1 rows"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), counted), lines.end()) << counted;

    auto opened = seedservice::Store::open(seedservice::StoreAddress::parse(m_url).value(), 4);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto& target = opened.value();
    EXPECT_EQ(target.seed("PC", 1).value()->votes, 1);
    // Seed 2 starts with 3 favourites in the fixture's catalogue, and d1 added one in SetUp.
    EXPECT_EQ(target.seed("PC", 2).value()->favourited, 4);
    EXPECT_EQ(target.versions().value().size(), 4u);
    EXPECT_EQ(target.versions().value()[0].version, "1.7");
    EXPECT_TRUE(target.picturesOff("d2").value());
    EXPECT_EQ(target.ownVote("d1", "PC", SeedKey{SeedKey::Kind::Catalogue, 1}).value(), 4);
    EXPECT_EQ(target.comments("PC", SeedKey{SeedKey::Kind::Catalogue, 2}).value().at(0).message,
              "Fine \"port\"\\ here");
    EXPECT_EQ(target.news().value().at(0).news, "News with\ttab and\nnewline");
    EXPECT_EQ(target.nickname("d1").value(), "Bea");
    // The names a device held stay its own, and the receipts keep a resend out.
    EXPECT_EQ(target.claimNickname("d2", "ann").value(), NicknameOutcome::Taken);
    EXPECT_TRUE(target.recentlyReceived("d3", "receipt").value());
    EXPECT_EQ(target.upload(m_listed).value()->status, Moderation::Approved);
    // The total spans devices: Waiting belongs to d1 and Admitted to d3, and Listed is already
    // approved.
    EXPECT_EQ(target.pendingUploads("d1").value().total, 2);
    // New rows take ids after the moved ones.
    auto next = target.addUpload(
        seedservice::StoredUpload{0, "PC", "Next", "", "", "", "", 0, 0, 0, "1.8", "", Moderation::Pending, "d4"},
        [](seedservice::StoredUpload&) { return Status::success(); });
    ASSERT_TRUE(next.ok()) << next.error();
    // Listed, Waiting and Admitted were stored in that order, so with consecutive ids the last has
    // m_listed + 2. A new id at or below that would mean the target numbers its rows without
    // regard to the moved ones.
    EXPECT_GT(next.value().id, m_listed + 2);
    EXPECT_TRUE(target.addVersion({"PC", "2.0", seedservice::Latest::Yes}).ok());
    EXPECT_EQ(target.versions().value().back().version, "2.0");
    EXPECT_EQ(target.countSocialPosts().value(), 1);
    ASSERT_TRUE(target.moderate(m_listed, Verdict::Reject, nullptr).ok());

    // A store that holds rows is never migrated into.
    auto again = seedservice::migrateStore(folder() / "store.sqlite", m_url, [](const std::string&) {});
    ASSERT_FALSE(again.ok());
    EXPECT_NE(again.error().find("not empty"), std::string::npos) << again.error();
}
