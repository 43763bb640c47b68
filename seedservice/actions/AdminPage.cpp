/*
 * Serves the moderation pages under /admin: stylesheet, login, list of uploads, their pictures and
 * the buttons. AdminPage::handle turns the session cookie into a form token, and without one only
 * the stylesheet and the login are served. Each button posts that token back, and handle compares
 * it before anything is changed. act then runs approveUpload or rejectUpload, stores the outcome
 * as a notice for the session and redirects to /admin, where overview shows it.
 */
#include "seedservice/actions/AdminPage.hpp"
#include "platform/core/HtmlEscape.hpp"

#include "seedservice/actions/AdminCommands.hpp"
#include "seedservice/actions/AdminToken.hpp"
#include "seedservice/actions/UploadIntake.hpp"
#include "seedservice/core/OpenFile.hpp"
#include "seedservice/core/QueryString.hpp"
#include "seedservice/core/Responses.hpp"
#include "seedservice/store/Store.hpp"

#include <openssl/crypto.h>

#include <charconv>

namespace seedservice {
namespace {

using wk::escapeHtml;

constexpr const char* kCookie = "wk_admin";
// Caps only the approved list; every waiting upload is shown.
constexpr int kApprovedShown = 50;

// Served from its own path because the policy set in guarded allows styles from this site but none
// written into the page.
constexpr const char* kStyle = R"(body{font:15px/1.4 sans-serif;margin:0;background:#f3f1ec;color:#222}
header{background:#3b5d2a;color:#fff;padding:10px 20px;display:flex;justify-content:space-between;align-items:center}
header h1{font-size:18px;margin:0}main{padding:10px 20px;max-width:1100px}
h2{font-size:16px;margin:24px 0 8px}.notice{background:#fff8d6;border:1px solid #e0c95a;padding:8px 12px}
.upload{background:#fff;border:1px solid #d5d1c7;border-radius:6px;padding:12px;margin:10px 0}
.upload dl{display:grid;grid-template-columns:110px 1fr;gap:2px 10px;margin:0 0 8px}.upload dt{color:#666}
.upload dd{margin:0;white-space:pre-wrap;overflow-wrap:anywhere}.pictures img{height:140px;margin:0 6px 6px 0;border:1px solid #ccc}
form{display:inline}button{font:inherit;padding:4px 14px;margin-right:6px;cursor:pointer}
.approve{background:#3b7d2a;color:#fff;border:1px solid #2d6020}.reject{background:#a33;color:#fff;border:1px solid #822}
.login{max-width:360px;margin:60px auto;background:#fff;padding:20px;border:1px solid #d5d1c7;border-radius:6px}
.login input{width:100%;box-sizing:border-box;font:inherit;padding:6px;margin:8px 0}.empty{color:#666}
)";

// Every admin answer: nothing from elsewhere, no framing, no sniffing, never cached.
Response guarded(Response answer)
{
    // Everything is forbidden unless named here, so scripts do not run at all. A page that needs a
    // new kind of content, such as a script or a font, needs its own entry.
    answer.headers.emplace_back("Content-Security-Policy",
                                "default-src 'none'; img-src 'self'; style-src 'self'; form-action 'self'; "
                                "frame-ancestors 'none'; base-uri 'none'");
    answer.headers.emplace_back("X-Frame-Options", "DENY");
    answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
    answer.headers.emplace_back("Referrer-Policy", "no-referrer");
    answer.headers.emplace_back("Cache-Control", "no-store");
    return answer;
}

// Escapes the title but inserts the body as it is, so whoever builds the body must escape any text
// from users or errors.
Response page(int status, const std::string& title, const std::string& body)
{
    return guarded({status, "text/html; charset=utf-8",
                    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + escapeHtml(title) +
                        "</title><link rel=\"stylesheet\" href=\"/admin/admin.css\"></head>\n<body>" + body +
                        "</body></html>\n"});
}

Response loginPage(int status, const std::string& message)
{
    std::string body = "<form class=\"login\" method=\"post\" action=\"/admin/login\"><h1>Worldkeys moderation</h1>";
    if (!message.empty())
        body += "<p class=\"notice\">" + escapeHtml(message) + "</p>";
    body += "<label for=\"token\">Admin token</label><input id=\"token\" name=\"token\" type=\"password\" "
            "autocomplete=\"off\" autofocus><button class=\"approve\" type=\"submit\">Log in</button></form>";
    return page(status, "Worldkeys moderation", body);
}

// After a 303 the browser fetches the new address with GET, so reloading the page does not send
// the form again.
Response seeOther(const std::string& where)
{
    Response answer = guarded({303, "text/plain; charset=utf-8", "see " + where + "\n"});
    answer.headers.emplace_back("Location", where);
    return answer;
}

Response denied(const std::string& reason) { return guarded(refuse(403, reason)); }

// Returns the value of the first cookie named kCookie, or an empty string: "a=1; wk_admin=xyz"
// gives "xyz". The value starts after the first '=' and may hold further ones.
std::string cookieSession(std::string_view header)
{
    while (!header.empty()) {
        std::size_t end = header.find(';');
        std::string_view item = header.substr(0, end);
        while (item.starts_with(' '))
            item.remove_prefix(1);
        std::size_t equals = item.find('=');
        if (equals != std::string_view::npos && item.substr(0, equals) == kCookie)
            return std::string(item.substr(equals + 1));
        // Without another ';' the header becomes empty, which ends the loop.
        header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
    }
    return {};
}

// Takes a null pointer so that the result of a failed field lookup can be passed straight in.
std::optional<int64_t> number(const std::string* text)
{
    int64_t value = 0;
    if (!text || text->empty())
        return std::nullopt;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be used up and the value positive, so "12x", "0", "-5" and a number too
    // large for int64_t all give nothing.
    if (error != std::errc() || end != text->data() + text->size() || value <= 0)
        return std::nullopt;
    return value;
}

// Nothing is escaped here, so action, label and look must be fixed text. handle reads back the
// field "form" and act reads "id", so the names must stay in step.
std::string actionForm(std::string_view action, std::string_view label, std::string_view look, int64_t id,
                       const std::string& formToken)
{
    return "<form method=\"post\" action=\"/admin/" + std::string(action) +
        "\"><input type=\"hidden\" name=\"id\" value=\"" + std::to_string(id) +
        "\"><input type=\"hidden\" name=\"form\" value=\"" + formToken + "\"><button class=\"" + std::string(look) +
        "\" type=\"submit\">" + std::string(label) + "</button></form>";
}

// The forms go in as ready HTML, while every field value is escaped on the way in.
std::string uploadCard(const StoredUpload& upload, const std::string& forms)
{
    std::string card =
        "<section class=\"upload\" id=\"upload-" + std::to_string(upload.id) + "\"><div class=\"pictures\">";
    // Pictures are numbered from 1, as in their file names and in the check in AdminPage::picture.
    for (int n = 1; n <= upload.pictures; ++n) {
        card += "<img src=\"/admin/picture?id=" + std::to_string(upload.id) + "&amp;n=" + std::to_string(n) +
            "\" alt=\"picture " + std::to_string(n) + " of upload " + std::to_string(upload.id) + "\">";
    }
    card += "</div><dl>";
    auto field = [&](std::string_view name, const std::string& value) {
        card += "<dt>" + std::string(name) + "</dt><dd>" + escapeHtml(value) + "</dd>";
    };
    field("Upload", std::to_string(upload.id));
    field("Platform", upload.platform);
    field("Version", upload.version);
    field("Seed", upload.seed);
    field("Poster", upload.user);
    field("Date", upload.date);
    field("Description", upload.directions);
    return card + "</dl>" + forms + "</section>";
}

} // namespace

AdminPage::AdminPage(Store& store, std::filesystem::path dataDir)
    : m_store(store)
    , m_dataDir(std::move(dataDir))
    , m_sessions(store)
{}

// The order of the tests matters: paths open to everyone come first, then the session check, then
// the form token check that stands before every action.
Response AdminPage::handle(const Request& request)
{
    // Needs no session, since the login page uses the same stylesheet.
    if (request.path == "/admin/admin.css") {
        if (request.method != "GET" && request.method != "HEAD")
            return notAllowed("GET, HEAD");
        return guarded({200, "text/css; charset=utf-8", kStyle});
    }
    if (request.path == "/admin/login") {
        if (request.method != "POST")
            return notAllowed("POST");
        return logIn(request);
    }
    std::string session = cookieSession(request.cookie);
    // An empty result covers both a missing cookie and a session that m_sessions gives no token
    // for; either way the visitor counts as logged out.
    auto formToken = session.empty() ? std::nullopt : m_sessions.formToken(session);
    if (request.path == "/admin") {
        if (request.method != "GET" && request.method != "HEAD")
            return notAllowed("GET, HEAD");
        // A visitor without a session gets the login form here instead of a refusal, because this
        // is the address every redirect leads to.
        return formToken ? overview(session, *formToken) : loginPage(200, {});
    }
    // Everything below needs a session, so a new path open to everyone has to be handled above
    // this line.
    if (!formToken)
        return denied("log in first");
    if (request.path == "/admin/picture") {
        if (request.method != "GET" && request.method != "HEAD")
            return notAllowed("GET, HEAD");
        return picture(request);
    }
    // Drops the 7 characters of "/admin/", so "/admin/approve" gives "approve". substr throws on a
    // path shorter than that, so the caller must send only paths that begin with /admin here.
    std::string action = request.path.substr(7);
    if (action != "approve" && action != "reject" && action != "withdraw" && action != "logout")
        return guarded(refuse(404, "not found"));
    if (request.method != "POST")
        return notAllowed("POST");
    // The cookie alone does not prove that the request came from one of these pages; the token
    // written into their forms does.
    auto fields = QueryString::parse(request.body, PlusMeans::Space);
    const std::string* sent = fields ? fields.value().find("form") : nullptr;
    // The sizes must match first, because CRYPTO_memcmp reads the given length from both sides.
    // Its running time does not depend on where the bytes differ, so it tells nothing about how
    // much of a guess was right.
    if (!sent || sent->size() != formToken->size() ||
        CRYPTO_memcmp(sent->data(), formToken->data(), formToken->size()) != 0)
        return denied("the form is out of date; open /admin again");
    if (action == "logout") {
        m_sessions.close(session);
        Response answer = seeOther("/admin");
        // A browser drops a cookie only if name and path match the one it holds, so both must stay
        // the same as in logIn. Max-Age=0 makes it expire at once.
        answer.headers.emplace_back("Set-Cookie",
                                    std::string(kCookie) + "=; Path=/admin; Max-Age=0; HttpOnly; SameSite=Strict");
        return answer;
    }
    return act(action, session, request);
}

Response AdminPage::logIn(const Request& request)
{
    auto fields = QueryString::parse(request.body, PlusMeans::Space);
    const std::string* token = fields ? fields.value().find("token") : nullptr;
    // A missing field and a wrong token get the same answer. The null test must come first, as the
    // token is dereferenced next.
    if (!token || !isAdminToken(m_dataDir, *token))
        return loginPage(403, "That is not the admin token.");
    auto opened = m_sessions.open();
    if (!opened)
        return guarded(refuse(500, opened.error()));
    Response answer = seeOther("/admin");
    // HttpOnly hides the session from scripts, and SameSite=Strict keeps the browser from sending
    // it with requests started by other sites. Max-Age comes from AdminSessions::kLifetime, so the
    // cookie's life follows that constant.
    answer.headers.emplace_back("Set-Cookie",
                                std::string(kCookie) + "=" + opened.value() +
                                    "; Path=/admin; HttpOnly; SameSite=Strict; Max-Age=" +
                                    std::to_string(std::chrono::seconds(AdminSessions::kLifetime).count()));
    return answer;
}

Response AdminPage::overview(const std::string& session, const std::string& formToken)
{
    auto waiting = m_store.waitingUploads();
    auto approved = m_store.latestApproved(kApprovedShown);
    // Either list failing gives up the whole page; if both fail, the error of the waiting list is
    // reported.
    if (!waiting || !approved)
        return guarded(refuse(500, waiting ? approved.error() : waiting.error()));
    std::string body = "<header><h1>Worldkeys moderation</h1><form method=\"post\" action=\"/admin/logout\">"
                       "<input type=\"hidden\" name=\"form\" value=\"" +
        formToken + "\"><button type=\"submit\">Log out</button></form></header><main>";
    // The outcome act stored before its redirect. It is escaped because it can carry error text.
    if (std::string notice = m_sessions.takeNotice(session); !notice.empty())
        body += "<p class=\"notice\">" + escapeHtml(notice) + "</p>";
    body += "<h2>Waiting (" + std::to_string(waiting.value().size()) + ")</h2>";
    if (waiting.value().empty())
        body += "<p class=\"empty\">No uploads are waiting.</p>";
    for (const StoredUpload& upload : waiting.value()) {
        body += uploadCard(upload,
                           actionForm("approve", "Approve", "approve", upload.id, formToken) +
                               actionForm("reject", "Reject", "reject", upload.id, formToken));
    }
    body += "<h2>Latest approved</h2>";
    if (approved.value().empty())
        body += "<p class=\"empty\">No uploads are approved.</p>";
    // Withdraw borrows the look of the reject button but posts to its own path, which is how act
    // knows that the upload was shown as approved.
    for (const StoredUpload& upload : approved.value())
        body += uploadCard(upload, actionForm("withdraw", "Withdraw", "reject", upload.id, formToken));
    return page(200, "Worldkeys moderation", body + "</main>");
}

Response AdminPage::picture(const Request& request)
{
    // Only the two numbers are taken from the request; the folder and the file name stem come from
    // the stored upload.
    auto fields = QueryString::parse(request.query, PlusMeans::Plus);
    auto id = number(fields ? fields.value().find("id") : nullptr);
    auto n = number(fields ? fields.value().find("n") : nullptr);
    if (!id || !n)
        return guarded(refuse(400, "id and n are needed"));
    auto upload = m_store.upload(*id);
    if (!upload)
        return guarded(refuse(500, upload.error()));
    const auto& found = upload.value();
    // The order protects the dereference: found is empty when no upload has this id. Rejected and
    // withdrawn uploads are refused even if a file were still on disk.
    bool shown = found && *n <= found->pictures &&
        (found->status == Moderation::Pending || found->status == Moderation::Approved);
    if (!shown)
        return guarded(refuse(404, "no such picture"));
    // Builds the name as placeUploadPictures does: stem abc_u7_ and n = 2 give abc_u7_2.jpg.
    auto file = OpenFile::open(pictureFolderOf(m_dataDir, *found) / (found->filename + std::to_string(*n) + ".jpg"));
    if (!file)
        return guarded(refuse(404, "no such picture"));
    // The body stays empty; the opened file is handed over in its place.
    return guarded({200, "image/jpeg", {}, file.value()});
}

Response AdminPage::act(const std::string& action, const std::string& session, const Request& request)
{
    auto fields = QueryString::parse(request.body, PlusMeans::Space);
    auto id = number(fields ? fields.value().find("id") : nullptr);
    if (!id)
        return guarded(refuse(400, "which upload?"));
    // Withdraw and Reject are one verdict; each button acts only on the state it was shown for, so a page
    // left open while someone else moderated cannot withdraw what was meant to be rejected.
    auto upload = m_store.upload(*id);
    if (!upload)
        return guarded(refuse(500, upload.error()));
    // Approve and Reject are offered on waiting uploads, so both expect Pending; only Withdraw
    // expects Approved.
    Moderation expected = action == "withdraw" ? Moderation::Approved : Moderation::Pending;
    // Starts as the answer for an unknown id and is replaced by one of the branches below when the
    // upload exists.
    Result<std::string> done = Failure{"no upload " + std::to_string(*id)};
    if (upload.value() && upload.value()->status != expected)
        done = Failure{"upload " + std::to_string(*id) + " is " + std::string(moderationText(upload.value()->status)) +
                       " now; nothing was changed"};
    else if (upload.value())
        done = action == "approve" ? approveUpload(m_store, m_dataDir, *id) : rejectUpload(m_store, m_dataDir, *id);
    // A failure is stored as a notice too, so after every attempt the moderator lands on the
    // refreshed list with the reason at the top.
    m_sessions.setNotice(session, done ? done.value() : done.error());
    return seeOther("/admin");
}

} // namespace seedservice
