/*
 * Checks that the SQL-like text clients send is accepted only in a few fixed forms, and that
 * requests cannot change or read what they should not. The first tests call the parsers directly
 * and look at the words, versions and order they return. The later ones send altered fragments and
 * file paths through the router. The store is compared by a short text taken before and after, and
 * the file test looks for known contents in the answers.
 */
#include "ServiceFixture.hpp"
#include "TestEncoding.hpp"

#include "seedservice/store/UploadFilter.hpp"

#include <fstream>

using seedservice::UploadOrder;

namespace {

// The rating order has to appear in a fragment in just this wording; the parser turns it into
// UploadOrder::Rating.
constexpr const char* kRating = "ROUND(((stars * 1.0 / votes) * 2)) / 2 DESC, votes DESC";

} // namespace

TEST(UploadFilterTest, ReadsExactlyTheFormsTheAppBuilds)
{
    struct Case {
        std::string fragment;
        std::vector<std::string> words;
        std::vector<std::string> versions;
        UploadOrder order;
    };
    // There are two shapes: versions followed by an approved status, or words followed by versions
    // with no status. Either may end in either order, and a word may contain a space.
    const std::vector<Case> cases{
        {"WHERE version='1.8' OR version='1.8.1' AND status='approved' ORDER BY id DESC",
         {},
         {"1.8", "1.8.1"},
         UploadOrder::Newest},
        {"WHERE version='TU14' AND status='approved' ORDER BY " + std::string(kRating),
         {},
         {"TU14"},
         UploadOrder::Rating},
        {"WHERE directions LIKE '%Cave%' OR directions LIKE '%Village%' AND version='1.8' OR version='1.8.1' ORDER BY "
         "id DESC",
         {"Cave", "Village"},
         {"1.8", "1.8.1"},
         UploadOrder::Newest},
        {"WHERE directions LIKE '%Floating mountain%' AND version='0.10' ORDER BY " + std::string(kRating),
         {"Floating mountain"},
         {"0.10"},
         UploadOrder::Rating},
    };
    for (const Case& c : cases) {
        auto filter = seedservice::parseUploadQuery(c.fragment);
        // Stops the test on a refusal, since the lines below read a value that exists only on
        // success.
        ASSERT_TRUE(filter.ok()) << c.fragment << ": " << filter.error();
        EXPECT_EQ(filter.value().words, c.words) << c.fragment;
        EXPECT_EQ(filter.value().versions, c.versions) << c.fragment;
        EXPECT_EQ(filter.value().order, c.order) << c.fragment;
    }
}

TEST(UploadFilterTest, RefusesEverythingElse)
{
    // Many of these are one step from an accepted form: lower-case where, a quote inside a word, a
    // lost closing %, a dangling OR, an empty word or version, or text after the order. The whole
    // fragment must fit, not just its beginning.
    for (std::string fragment : {
             "",
             "WHERE version='1.8' AND status='approved'",
             "WHERE version='1.8' AND status='approved' ORDER BY id DESC; DROP TABLE uploads",
             "WHERE version='1.8'; DROP TABLE uploads; -- AND status='approved' ORDER BY id DESC",
             "WHERE version='1.8' UNION SELECT udid, pushtoken FROM devices AND status='approved' ORDER BY id DESC",
             "WHERE version='1.8' OR 1=1 AND status='approved' ORDER BY id DESC",
             "WHERE version='1.8' AND status='pending' ORDER BY id DESC",
             "WHERE version='1.8' AND status='approved' ORDER BY udid",
             "WHERE version='1.8' AND status='approved' ORDER BY id DESC LIMIT 1000",
             "where version='1.8' AND status='approved' ORDER BY id DESC",
             "WHERE directions LIKE '%Ca've%' AND version='1.8' ORDER BY id DESC",
             "WHERE directions LIKE '%Cave' AND version='1.8' ORDER BY id DESC",
             "WHERE directions LIKE '%Cave%' OR AND version='1.8' ORDER BY id DESC",
             "WHERE directions LIKE '%%' AND version='1.8' ORDER BY id DESC",
             "WHERE version='' AND status='approved' ORDER BY id DESC",
         }) {
        EXPECT_FALSE(seedservice::parseUploadQuery(fragment).ok()) << fragment;
    }
    // The version clause is also parsed by itself, as checkSeed sends it, and follows the same
    // all-or-nothing rule.
    for (std::string clause : {"", "version='1.8' OR", "version='1.8') OR (1=1", "version=1.8", "version='1.8' --"})
        EXPECT_FALSE(seedservice::parseVersionClause(clause).ok()) << clause;
    EXPECT_EQ(seedservice::parseVersionClause("version='1.8' OR version='1.9'").value(),
              (std::vector<std::string>{"1.8", "1.9"}));
}

class SafetyTest : public ServiceFixture {
protected:
    // Everything an attack could change, in one comparable text.
    std::string snapshot()
    {
        std::string text;
        for (const char* platform : {"PC", "iOS", "Xbox"})
            text += std::to_string(store().countSeeds(platform).value()) + ",";
        text += std::to_string(store().versions().value().size()) + ",";
        // Adds A for approved, P for any other status and - when upload 1 is gone, so a changed
        // status shows as well as a lost record.
        auto upload = store().upload(1);
        text += upload.ok() && upload.value().has_value()
            ? (upload.value())->status == seedservice::Moderation::Approved ? "A" : "P"
            : "-";
        return text;
    }
};

TEST_F(SafetyTest, InjectedFragmentsAreRefusedAndChangeNothing)
{
    // Needed before the snapshot: it puts a pending upload in the store, so a fragment that
    // managed to approve it would turn P into A.
    ASSERT_TRUE(addPendingUpload());
    std::string before = snapshot();
    for (std::string fragment : {
             "WHERE version='1.8' AND status='approved' ORDER BY id DESC; DROP TABLE \"PC\"",
             "WHERE version='1.8'; UPDATE uploads SET status='approved'; -- AND status='approved' ORDER BY id DESC",
             "WHERE version='1.8' UNION SELECT * FROM devices AND status='approved' ORDER BY id DESC",
             "WHERE directions LIKE '%x' OR 1=1 OR directions LIKE '%' AND version='1.8' ORDER BY id DESC",
             "WHERE directions LIKE '%it's%' AND version='1.8' ORDER BY id DESC",
         }) {
        auto answer = get("getUserUploads=Yes&platform=PC&sqlQuery=" + escape(fragment) + "&start=0&pop=50");
        EXPECT_EQ(answer.status, 400) << fragment;
    }
    for (std::string clause : {"version='1.8'; DROP TABLE \"PC\"", "version='1.8' OR '1'='1'"}) {
        auto answer = get("checkSeed=Yes&seed=x&version=" + escape(clause) + "&platform=PC");
        EXPECT_EQ(answer.status, 400) << clause;
    }
    // A seed name may hold any text, so this is answered and not refused. Free shows that the
    // quotes were compared as part of the name; read as SQL, the condition would hold for every
    // seed and give Taken.
    EXPECT_EQ(
        get("checkSeed=Yes&seed=" + escape("x' OR '1'='1") + "&version=" + escape("version='1.8'") + "&platform=PC")
            .body,
        "Free");
    // The platform must be one of the known names, so the added text fails before any lookup.
    EXPECT_EQ(get("rate=3&which=1&udid=dev1&platform=" + escape("PC\" ; DROP TABLE \"PC") + "&version=1.8").status,
              400);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(SafetyTest, StaticPathsCannotLeaveTheDataFolder)
{
    std::filesystem::create_directories(dir() / "seeds/PC/1.8");
    std::ofstream(dir() / "seeds/PC/1.8/glacier1.jpg") << "picture";
    std::ofstream(dir() / "secret.txt") << "secret";
    // A sibling of the data folder, named after it, to stand for files that lie wholly outside.
    std::filesystem::path outside = dir().parent_path() / (dir().filename().string() + "-outside");
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "loot.jpg") << "loot";
    // The two links sit inside the served folder but lead out of it, one to a folder outside the
    // data folder and one to a file beside seeds. Checking the text of the path alone would not
    // notice either.
    std::filesystem::create_directory_symlink(outside, dir() / "seeds/PC/escape");
    std::filesystem::create_symlink(dir() / "secret.txt", dir() / "seeds/PC/secret.jpg");

    // An ordinary file is served first, which shows that the refusals below are not due to a wrong
    // folder or a wrong path.
    EXPECT_EQ(router().handle({"GET", "/seeds/PC/1.8/glacier1.jpg", "", ""}).body, "picture");
    // Covers plain and escaped parent steps, escaped slashes and backslashes, absolute paths, a
    // zero byte before a second extension, both links, folders in place of files, and files beside
    // seeds.
    for (std::string path : {
             "/seeds/../secret.txt",
             "/seeds/PC/../../secret.txt",
             "/seeds/%2e%2e/secret.txt",
             "/seeds/%2E%2E%2Fsecret.txt",
             "/seeds/PC/..%2f..%2fsecret.txt",
             "/seeds/%2fetc%2fpasswd",
             "/seeds//etc/passwd",
             "/seeds/PC/1.8/glacier1.jpg%00.png",
             "/seeds/PC%5c..%5c..%5csecret.txt",
             "/seeds/PC/escape/loot.jpg",
             "/seeds/PC/secret.jpg",
             "/seeds/PC/1.8",
             "/seeds/",
             "/store.sqlite",
             "/secret.txt",
         }) {
        auto answer = router().handle({"GET", path, "", ""});
        // Any error status will do, as the forms may be refused at different stages.
        EXPECT_GE(answer.status, 400) << path;
        // The words searched for are the files' contents but also occur in several paths, so an
        // answer that repeats such a path fails too.
        EXPECT_EQ(answer.body.find("secret"), std::string::npos) << path;
        EXPECT_EQ(answer.body.find("loot"), std::string::npos) << path;
    }
    // This folder is not under dir(), so the test removes it itself; the loop uses EXPECT, so a
    // failed case does not skip this.
    std::filesystem::remove_all(outside);
}
