/*
 * Runs two service processes, or several store handles, on one store and checks that a write made
 * through one shows through another. The helpers talk to a process by its port over plain HTTP,
 * while the fixture's own store handle acts as a further writer or reader beside them. The tests
 * cover votes and nicknames, the exported catalogue, the export lock, answers a process keeps, and
 * a moderator's session. Each typed test runs for SQLite and for PostgreSQL, and storeText() is
 * what makes the processes share a store.
 */
#include "StoreContractFixture.hpp"

#include "../seedservice/RawHttp.hpp"
#include "../seedservice/ServiceProcess.hpp"
#include "seedservice/actions/AdminToken.hpp"
#include "seedservice/actions/UploadIntake.hpp"

#include <chrono>
#include <fstream>
#include <functional>

using seedservice::Moderation;

// Several service processes on one store behave as one service.
template<typename Kind>
class StoreProcesses : public StoreContract<Kind> {
protected:
    // The body of a seedscript.php answer from the process.
    static std::string ask(int port, const std::string& query)
    {
        // A request that gets no answer turns into a text that no expected reply equals, so the
        // comparison fails with a readable message and nothing empty is dereferenced.
        RawHttp http(port);
        auto answer = http.get("/seedscript.php?" + query);
        return answer ? answer->body : "(no answer)";
    }

    // The catalogue's tag as the process serves it.
    static std::string catalogueTag(int port)
    {
        // An empty result stands for no catalogue yet: no answer, a status other than 200, or no
        // tag in the headers.
        RawHttp http(port);
        auto answer = http.get("/db.sqlite?a=1");
        return answer && answer->status == 200 ? answer->headers["etag"] : "";
    }

    // Waits, within a generous bound, until both serve one catalogue other than the one given.
    static std::string sameCatalogueOnBoth(int first, int second, const std::string& before)
    {
        // The steady clock keeps the bound of 60 seconds right even if the system time is changed
        // meanwhile.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            // The second process is asked only once the first serves a new tag. If the two differ,
            // one of them has not caught up, and both are asked again after 100 ms. Passing an
            // empty before accepts whatever first tag they agree on.
            std::string tag = catalogueTag(first);
            if (!tag.empty() && tag != before && tag == catalogueTag(second))
                return tag;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Empty means the time ran out, which the callers report as a failure.
        return "";
    }
};

TYPED_TEST_SUITE(StoreProcesses, StoreKinds, KindNames);

TYPED_TEST(StoreProcesses, AWriteThroughOneProcessIsReadThroughTheOtherAndBothServeOneCatalogue)
{
    // Votes wait for the export interval: the shortest, so the test does not wait long.
    const std::vector<std::string> store{"--store", this->storeText(), "--export-interval", "1"};
    // Both processes get the same folder and the same store arguments, so what one learns of the
    // other's writes comes through what they share on disk or in the database.
    ServiceProcess first(this->folder(), ServiceProcess::Errors::Shown, store);
    ServiceProcess second(this->folder(), ServiceProcess::Errors::Shown, store);
    ASSERT_NE(first.port(), 0);
    ASSERT_NE(second.port(), 0);
    // Shared by the requests below, so that they concern the same seed and differ in device and
    // stars alone.
    const std::string vote = "which=1&platform=PC&version=1.8&prevScene=featured";
    EXPECT_EQ(this->ask(first.port(), "rate=5&udid=dev1&" + vote), "Vote counted");
    EXPECT_EQ(this->ask(second.port(), "checkVotes=dev1&" + vote), "5");
    // The same device votes again through the other process. The answer is "changed" and not
    // "counted" because the second process finds the vote the first one stored.
    EXPECT_EQ(this->ask(second.port(), "rate=3&udid=dev1&" + vote), "Vote changed");
    EXPECT_EQ(this->ask(first.port(), "checkVotes=dev1&" + vote), "3");

    EXPECT_EQ(this->ask(second.port(), "addNick=Shared&udid=dev2"), "OK");
    // The name differs from the one dev2 holds in its case alone, and it is claimed through the
    // other process, so the refusal shows that both rules work across processes.
    EXPECT_NE(this->ask(first.port(), "addNick=shared&udid=dev3"), "OK");
    EXPECT_EQ(this->ask(first.port(), "checkNick=Y&udid=dev2"), "Shared");

    std::string tag = this->sameCatalogueOnBoth(first.port(), second.port(), "");
    ASSERT_FALSE(tag.empty()) << "the two processes never served one catalogue";
    // A catalogue change through either is exported once and then served by both.
    EXPECT_EQ(this->ask(second.port(), "rate=4&udid=dev4&" + vote), "Vote counted");
    // The tag from before the vote is passed in, so an old catalogue that both still serve does
    // not count as agreement.
    EXPECT_FALSE(this->sameCatalogueOnBoth(first.port(), second.port(), tag).empty())
        << "the changed catalogue never reached both";
}

TYPED_TEST(StoreProcesses, OneHandleAtATimeExportsAndAnotherTakesOverWhenItGoes)
{
    // A second handle beside the fixture's own. It is held in an optional so that it can be
    // destroyed in the middle of the test.
    auto opened = this->open();
    ASSERT_TRUE(opened.ok()) << opened.error();
    std::optional<seedservice::Store> other(std::move(opened.value()));
    ASSERT_TRUE(this->store().exportsCatalogue());
    // Asked twice on purpose: the handle that has the export must still have it when it asks
    // again.
    ASSERT_TRUE(this->store().exportsCatalogue());
    // SQLite has no export lock: each process on the file exports, and equal exports change nothing.
    constexpr bool shared = std::is_same_v<TypeParam, PostgresKind>;
    EXPECT_EQ(other->exportsCatalogue(), !shared);
    auto third = this->open();
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(third.value().exportsCatalogue(), !shared);
    // On PostgreSQL this handle never had the export, so dropping it frees nothing; closing the
    // fixture's store does. The third handle was refused before and must now be given the export,
    // without being opened anew.
    other.reset();
    this->closeStore();
    EXPECT_TRUE(third.value().exportsCatalogue());
}

TYPED_TEST(StoreProcesses, AnAnswerKeptByEachProcessShowsAWriteMadeElsewhere)
{
    const std::vector<std::string> store{"--store", this->storeText()};
    ServiceProcess first(this->folder(), ServiceProcess::Errors::Shown, store);
    ServiceProcess second(this->folder(), ServiceProcess::Errors::Shown, store);
    ASSERT_NE(first.port(), 0);
    ASSERT_NE(second.port(), 0);
    // The comment in the first case is written by dev1 as Sharer, so the name is claimed
    // beforehand.
    ASSERT_EQ(this->ask(first.port(), "addNick=Sharer&udid=dev1"), "OK");
    // One kind of kept answer: the query that reads it, a write made elsewhere that must change
    // it, and a text that appears in the answer only after that write.
    struct Case {
        const char* name;
        std::string query;
        std::function<void()> write;
        std::string shown;
    };
    // The cases run in this order on one store and their rows stay, so each shown text must be one
    // that no earlier case wrote. The third query unescapes to WHERE version='1.8' AND
    // status='approved' ORDER BY id DESC.
    const Case cases[] = {
        {"a comment through the first process", "fetchComments=Yes&which=1&platform=PC&version=1.8",
         [&] {
             EXPECT_EQ(this->ask(first.port(),
                                 "addComment=Sharer&platform=PC&which=1&seed=Glacier&version=1.8"
                                 "&udid=dev1&comment=Seen%20by%20both"),
                       "OK");
         },
         "Seen by both"},
        {"news through another handle", "getNews=Y",
         [&] {
             // Inside a lambda a failed ASSERT leaves the lambda alone; the test goes on and asks
             // both ports.
             ASSERT_TRUE(this->store().addNews({0, "Shared news", "For both", "03 Dec 2026"}).ok());
         },
         "Shared news"},
        {"an upload listed through another handle",
         "getUserUploads=Yes&platform=PC&start=0&pop=50&sqlQuery="
         "WHERE%20version%3D%271.8%27%20AND%20status%3D%27approved%27%20ORDER%20BY%20id%20DESC",
         [&] { this->upload("d1", "Listed", seedservice::Moderation::Approved); }, "Title Listed"},
        {"an upload found by a search, through another handle",
         "searchUploads=Yes&platform=PC&text=Found&start=0&pop=25",
         [&] { this->upload("d1", "Found", seedservice::Moderation::Approved); }, "Title Found"},
    };
    for (const Case& c : cases) {
        // Asked first, so each process keeps the answer from before the write.
        for (int port : {first.port(), second.port()})
            ASSERT_EQ(this->ask(port, c.query).find(c.shown), std::string::npos) << c.name;
        // No waiting follows the write: the very next answer of each process must show it,
        // including from the process that had no part in it.
        c.write();
        for (int port : {first.port(), second.port()})
            EXPECT_NE(this->ask(port, c.query).find(c.shown), std::string::npos) << c.name << " on port " << port;
    }
}

TYPED_TEST(StoreProcesses, AModeratorLoggedInThroughOneProcessApprovesThroughTheOther)
{
    // The token is made in the shared folder before the processes start, and it is what the login
    // below presents.
    auto token = seedservice::makeAdminToken(this->folder());
    ASSERT_TRUE(token.ok()) << token.error();
    seedservice::StoredUpload draft;
    draft.platform = "PC";
    draft.seed = "Shared spire";
    draft.version = "1.8";
    draft.pictures = 1;
    // The callback fills in the file name while the upload is being added, so the stored record
    // carries "spire".
    auto added = this->store().addUpload(draft, [](seedservice::StoredUpload& record) {
        record.filename = "spire";
        return seedservice::Status::success();
    });
    ASSERT_TRUE(added.ok()) << added.error();
    // The folder depends on the id the store gave, so it can only be made after the upload is
    // added. The picture is named after the record's file name and the picture's number:
    // spire1.jpg.
    auto pictures = seedservice::pendingPictureFolder(this->folder(), added.value().id);
    std::filesystem::create_directories(pictures);
    std::ofstream(pictures / "spire1.jpg") << "picture bytes";

    const std::vector<std::string> store{"--store", this->storeText()};
    ServiceProcess first(this->folder(), ServiceProcess::Errors::Shown, store);
    ServiceProcess second(this->folder(), ServiceProcess::Errors::Shown, store);
    ASSERT_NE(first.port(), 0);
    ASSERT_NE(second.port(), 0);
    auto loggedIn = RawHttp(first.port()).post("/admin/login", "token=" + token.value());
    ASSERT_TRUE(loggedIn && loggedIn->status == 303);
    std::string cookieLine = loggedIn->headers["set-cookie"];
    // Only the part before the first semicolon goes back to the server: "name=value; Path=/"
    // becomes "name=value". The line end is needed because the text is passed as a whole header
    // line.
    std::string cookie = "Cookie: " + cookieLine.substr(0, cookieLine.find(';')) + "\r\n";

    auto overview = RawHttp(second.port()).get("/admin", cookie);
    ASSERT_TRUE(overview && overview->status == 200);
    ASSERT_NE(overview->body.find("Shared spire"), std::string::npos) << "the other process does not know the session";
    // The page's forms carry a hidden value that the posts must send along. The searched text is
    // 19 characters long, so the value starts at + 19, and 64 characters are taken.
    std::size_t at = overview->body.find("name=\"form\" value=\"");
    ASSERT_NE(at, std::string::npos);
    std::string form = overview->body.substr(at + 19, 64);
    std::string approve = "form=" + form + "&id=" + std::to_string(added.value().id);
    auto approved = RawHttp(second.port()).post("/admin/approve", approve, cookie);
    ASSERT_TRUE(approved && approved->status == 303);
    // Read through the fixture's handle, so the approval is seen in the store itself and not in a
    // page of the process that made it.
    EXPECT_EQ(this->store().upload(added.value().id).value()->status, Moderation::Approved);
    // What the action did is told on the next page, whichever process shows it.
    auto after = RawHttp(first.port()).get("/admin", cookie);
    ASSERT_TRUE(after && after->status == 200);
    EXPECT_NE(after->body.find("class=\"notice\""), std::string::npos);

    // Logging out through one ends the session on both.
    auto out = RawHttp(first.port()).post("/admin/logout", "form=" + form, cookie);
    ASSERT_TRUE(out && out->status == 303);
    // This is the same request, with the same cookie and form value, that the second process
    // answered with 303 before the logout; the ended session is what makes it 403.
    auto refused = RawHttp(second.port()).post("/admin/approve", approve, cookie);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
}
