/*
 * Checks how the router guards the moderators' pages, by handing it requests directly and reading
 * its responses. SetUp() makes an admin token and stores one pending upload, which gets id 1, with
 * markup in its texts and one picture on disk. logIn() trades the token for a session cookie and a
 * form token; send() adds the cookie to each request, while the tests put the form token into the
 * body themselves. Verdicts are checked in the store as well as in the response.
 */
#include "ServiceFixture.hpp"

#include "seedservice/actions/AdminToken.hpp"
#include "seedservice/actions/UploadIntake.hpp"

#include <fstream>

using seedservice::Moderation;
using seedservice::Request;
using seedservice::Response;

namespace {

// Compares names exactly, case included. A missing header and an empty one both come back as an
// empty string.
std::string header(const Response& answer, const std::string& name)
{
    for (const auto& [key, value] : answer.headers) {
        if (key == name)
            return value;
    }
    return {};
}

} // namespace

// The moderators' pages through the router: log-in, the listing, the form token, the verdicts.
class AdminPageTest : public ServiceFixture {
protected:
    void SetUp() override
    {
        // The base class goes first, as dir() and store() come from it.
        ServiceFixture::SetUp();
        auto made = seedservice::makeAdminToken(dir());
        ASSERT_TRUE(made.ok()) << made.error();
        m_token = made.value();
        seedservice::StoredUpload record;
        record.platform = "PC";
        record.seed = "Tall <b>spire</b>";
        record.user = "Eve \"<script>alert(1)</script>";
        record.directions = "Spire at 1, 90, 2 & more";
        record.version = "1.8";
        record.date = "2026-12-03";
        record.pictures = 1;
        // The callback names the upload's files while the record is being added. With "spire",
        // picture 1 is spire1.jpg, the file written below.
        auto added = store().addUpload(record, [](seedservice::StoredUpload& stored) {
            stored.filename = "spire";
            return seedservice::Status::success();
        });
        ASSERT_TRUE(added.ok()) << added.error();
        // The folder depends on the id, which is known only once the upload has been added.
        auto folder = seedservice::pendingPictureFolder(dir(), added.value().id);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "spire1.jpg") << "picture bytes";
    }

    Response send(const std::string& method, const std::string& path, const std::string& body = {},
                  const std::string& query = {})
    {
        Request request{method, path, query, body};
        request.cookie = m_cookie;
        return router().handle(request);
    }

    // Logs in with the token; keeps the session cookie and reads the form token off the page.
    Response logIn(const std::string& token)
    {
        Response answer = send("POST", "/admin/login", "token=" + token);
        std::string cookie = header(answer, "Set-Cookie");
        // Keeps the name and value and drops the attributes after the first semicolon. A refused
        // log-in sets no cookie, so m_cookie becomes empty and an earlier session is dropped as
        // well.
        m_cookie = cookie.substr(0, cookie.find(';'));
        Response overview = send("GET", "/admin");
        std::size_t at = overview.body.find("name=\"form\" value=\"");
        // The searched text is 19 characters long and the token after it 64. When the page has no
        // such field, m_form keeps its former value.
        if (at != std::string::npos)
            m_form = overview.body.substr(at + 19, 64);
        return answer;
    }

    // Reads the store and not the page. The upload must exist, as the result is used unchecked.
    Moderation status(int64_t id) { return store().upload(id).value()->status; }

    std::string m_token;
    std::string m_cookie;
    std::string m_form;
};

TEST_F(AdminPageTest, AWrongTokenGetsNothing)
{
    // Besides a wrong and an empty token, two near misses: one without its first character and one
    // with a character too many. A comparison of only the start or the end would let one of them
    // in.
    for (std::string token : {std::string("nope"), std::string(), m_token.substr(1), m_token + "0"}) {
        SCOPED_TRACE(token);
        Response answer = logIn(token);
        EXPECT_EQ(answer.status, 403);
        EXPECT_EQ(header(answer, "Set-Cookie"), "");
        // Only the upload's text is looked for, whatever page a visitor without a session is
        // given.
        EXPECT_EQ(send("GET", "/admin").body.find("spire"), std::string::npos);
        EXPECT_EQ(send("GET", "/admin/picture", {}, "id=1&n=1").status, 403);
        EXPECT_EQ(send("POST", "/admin/approve", "id=1&form=" + m_form).status, 403);
    }
    EXPECT_EQ(status(1), Moderation::Pending);
}

TEST_F(AdminPageTest, NoTokenMadeLetsNobodyIn)
{
    std::filesystem::remove(dir() / "admin-token.sha256");
    // This token was valid until its digest was removed: a missing file must shut everyone out,
    // not let everyone in.
    EXPECT_EQ(logIn(m_token).status, 403);
    EXPECT_FALSE(seedservice::isAdminToken(dir(), m_token));
}

TEST_F(AdminPageTest, TheTokenIsKeptOnlyAsItsDigest)
{
    std::ifstream in(dir() / "admin-token.sha256");
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept.find(m_token), std::string::npos);
    // A SHA-256 digest is 64 hex digits; the file holds one character more.
    EXPECT_EQ(kept.size(), 65u);
    auto mode = std::filesystem::status(dir() / "admin-token.sha256").permissions();
    EXPECT_EQ(mode & std::filesystem::perms::others_read, std::filesystem::perms::none);
    // A new token replaces the old one.
    ASSERT_TRUE(seedservice::makeAdminToken(dir()).ok());
    EXPECT_FALSE(seedservice::isAdminToken(dir(), m_token));
}

TEST_F(AdminPageTest, ThePageShowsTheUploadEscapedAndForbidsFramingAndOtherSources)
{
    ASSERT_EQ(logIn(m_token).status, 303);
    Response page = send("GET", "/admin");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("Tall &lt;b&gt;spire&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(page.body.find("Eve &quot;&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.body.find("Spire at 1, 90, 2 &amp; more"), std::string::npos);
    // Finding the escaped text does not rule out a raw copy elsewhere on the page, so that is
    // checked too.
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    EXPECT_NE(page.body.find("src=\"/admin/picture?id=1&amp;n=1\""), std::string::npos);
    EXPECT_NE(header(page, "Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(header(page, "X-Frame-Options"), "DENY");
    EXPECT_EQ(header(page, "X-Content-Type-Options"), "nosniff");
    Response picture = send("GET", "/admin/picture", {}, "id=1&n=1");
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body, "picture bytes");
    // The upload has one picture, so a second is not found.
    EXPECT_EQ(send("GET", "/admin/picture", {}, "id=1&n=2").status, 404);
}

TEST_F(AdminPageTest, ActionsNeedTheSessionsFormTokenAndFollowTheStates)
{
    ASSERT_EQ(logIn(m_token).status, 303);
    ASSERT_EQ(m_form.size(), 64u);
    struct Step {
        const char* path;
        std::string body;
        int answer;
        Moderation after;
    };
    // As long as a real form token, so that it is not refused for its length.
    std::string other = std::string(64, '0');
    // The steps run in order on one upload, each from the state the last one left. Without the
    // right form token the answer is 403 and nothing changes. With it the answer is 303 even where
    // the verdict does not apply: withdrawing a pending upload or rejecting an approved one leaves
    // it as it was.
    for (const Step& step : {Step{"/admin/approve", "id=1", 403, Moderation::Pending},
                             Step{"/admin/approve", "id=1&form=" + other, 403, Moderation::Pending},
                             Step{"/admin/withdraw", "id=1&form=" + m_form, 303, Moderation::Pending},
                             Step{"/admin/approve", "id=1&form=" + m_form, 303, Moderation::Approved},
                             Step{"/admin/reject", "id=1&form=" + m_form, 303, Moderation::Approved},
                             Step{"/admin/withdraw", "id=1&form=" + m_form, 303, Moderation::Withdrawn}}) {
        SCOPED_TRACE(std::string(step.path) + " " + step.body);
        EXPECT_EQ(send("POST", step.path, step.body).status, step.answer);
        EXPECT_EQ(status(1), step.after);
    }
    // A verdict changes data, so a plain GET, which any link can cause, must not carry it out.
    EXPECT_EQ(send("GET", "/admin/approve").status, 405);
    Response page = send("GET", "/admin");
    EXPECT_NE(page.body.find("withdrew upload 1"), std::string::npos);
    EXPECT_NE(page.body.find("No uploads are waiting."), std::string::npos);
}

TEST_F(AdminPageTest, LoggingOutEndsTheSession)
{
    ASSERT_EQ(logIn(m_token).status, 303);
    EXPECT_EQ(send("POST", "/admin/logout", "form=" + m_form).status, 303);
    // The old cookie and form token are sent again, so the refusal shows that the service itself
    // ended the session.
    EXPECT_EQ(send("POST", "/admin/approve", "id=1&form=" + m_form).status, 403);
    EXPECT_EQ(status(1), Moderation::Pending);
}
