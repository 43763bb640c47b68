/*
 * Turns a request into an answer in two steps: parse() reads what is needed to choose where the
 * request is answered, and route() picks the handler by path and method. handle() runs both and
 * loads an answer's file into memory, while route() alone hands the file back unread. The
 * catalogue takes the longest way: the current files, exported first if there are none, then a
 * 304, a delta against a copy the client names, or the full file, plain or gzipped. The order of
 * the path checks matters, since those ahead of the HEAD step see the real method.
 */
#include "seedservice/http/Router.hpp"

#include "seedservice/actions/AdminPage.hpp"
#include "seedservice/actions/AppPages.hpp"
#include "seedservice/actions/ScriptActions.hpp"
#include "seedservice/actions/SharePages.hpp"
#include "seedservice/catalogue/CatalogueDeltas.hpp"
#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/catalogue/CatalogueShelf.hpp"
#include "seedservice/core/Limits.hpp"
#include "seedservice/core/QueryString.hpp"
#include "seedservice/core/Responses.hpp"
#include "seedservice/http/HeaderList.hpp"
#include "seedservice/http/StaticPath.hpp"
#include "seedservice/store/Store.hpp"

#include "data/CatalogueDelta.hpp"
#include "platform/core/AsciiCase.hpp"
#include "platform/core/Sha256.hpp"

#include <optional>

namespace seedservice {
namespace {

std::string contentTypeOf(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    if (extension == ".jpg" || extension == ".jpeg")
        return "image/jpeg";
    if (extension == ".png")
        return "image/png";
    // Screenshots are sent with nosniff, so a browser keeps to this type instead of guessing one
    // from the bytes.
    return "application/octet-stream";
}

// Whether a weight such as "0", "0.0" or "0.000" refuses what it is attached to.
bool isZeroWeight(std::string_view weight)
{
    // "0.5" fails on its 5 and an empty weight on the first test, so both leave the coding wanted.
    return !weight.empty() && weight.front() == '0' && weight.find_first_not_of("0.") == std::string_view::npos;
}

// Whether an Accept-Encoding list takes gzip: named, in any case, or covered by "*", with a weight above 0.
bool acceptsGzip(std::string_view accepted)
{
    // Kept apart because a named coding outranks "*" wherever it stands: "gzip;q=0, *" gives false
    // and "*;q=0, gzip" gives true. With neither in the list the answer is false.
    std::optional<bool> named;
    std::optional<bool> any;
    for (std::string_view item : headerListItems(accepted)) {
        std::size_t semicolon = item.find(';');
        std::string coding = wk::asciiLower(trimBlanks(item.substr(0, semicolon)));
        bool wanted = true;
        // Each round drops the text up to the last semicolon and reads one parameter. For
        // "gzip;q=0" the only round sees "q=0", which makes wanted false.
        while (semicolon != std::string_view::npos) {
            item.remove_prefix(semicolon + 1);
            semicolon = item.find(';');
            std::string_view parameter = trimBlanks(item.substr(0, semicolon));
            if (parameter.size() >= 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=')
                wanted = !isZeroWeight(parameter.substr(2));
        }
        if (coding == "gzip" || coding == "x-gzip")
            named = wanted;
        else if (coding == "*")
            any = wanted;
    }
    return named.value_or(any.value_or(false));
}

// Whether an If-None-Match list names this tag, or is "*".
bool tagMatches(std::string_view list, std::string_view tag)
{
    for (std::string_view item : headerListItems(list)) {
        if (item == "*")
            return true;
        // A weak tag counts as its strong one, which is enough to tell whether the client's copy
        // is still current.
        if (item.starts_with("W/"))
            item.remove_prefix(2);
        if (item == tag)
            return true;
    }
    return false;
}

// The catalogue tags an If-None-Match list names, as the export writes them: quotes, "W/" and the gzip
// copy's "-gz" taken off; anything else in the list is no tag of ours.
std::vector<std::string> catalogueTagsIn(std::string_view list)
{
    std::vector<std::string> tags;
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        if (item.starts_with("W/"))
            item.remove_prefix(2);
        // The size test also keeps a lone quote, which is both first and last character, from
        // passing as a quoted tag.
        if (item.size() < 2 || item.front() != '"' || item.back() != '"')
            continue;
        item = item.substr(1, item.size() - 2);
        // The gzip copy unpacks to the same catalogue, so a client holding either one can take the
        // same delta.
        if (item.ends_with("-gz"))
            item.remove_suffix(3);
        // catalogueDelta() looks up a file by each tag returned here, so only text in the form of
        // a hash may get through.
        if (wk::isSha256Hex(item))
            tags.emplace_back(item);
    }
    return tags;
}

// Whether the list names the delta format served here. An empty list gives false, so a client that
// does not ask for deltas gets the full file.
bool acceptsDelta(std::string_view accepted)
{
    while (!accepted.empty()) {
        std::size_t comma = accepted.find(',');
        std::string_view item = accepted.substr(0, comma);
        accepted = comma == std::string_view::npos ? std::string_view{} : accepted.substr(comma + 1);
        item = item.substr(0, item.find(';'));
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        if (item == wk::kCatalogueDeltaFormat)
            return true;
    }
    return false;
}

} // namespace

Router::Router(Store& store, std::filesystem::path dataDir)
    : m_store(store)
    , m_dataDir(std::move(dataDir))
    , m_actions(std::make_unique<ScriptActions>(m_store, m_dataDir, m_pictureBudget))
    , m_catalogue(std::make_unique<CatalogueShelf>(m_dataDir))
    , m_admin(std::make_unique<AdminPage>(m_store, m_dataDir))
{}

Router::~Router() = default;

Response Router::handle(const Request& request)
{
    Response answer = route(parse(request));
    if (answer.file) {
        auto bytes = answer.file->readAll();
        // A failed read replaces the whole answer, including the status and headers route() had
        // chosen.
        if (!bytes)
            return refuse(500, "cannot read the file");
        answer.body = std::move(bytes.value());
        answer.file.reset();
    }
    return answer;
}

ParsedRequest Router::parse(Request request)
{
    ParsedRequest parsed{std::move(request)};
    if (parsed.request.path == "/graph/me/feed") {
        // Set from the path alone, so a request with the wrong method also goes to the writer
        // before route() refuses it.
        parsed.answerOn = AnswerOn::Writer;
    } else if (AdminPage::serves(parsed.request.path) && parsed.request.method == "POST") {
        // A verdict moves pictures and waits for its commit.
        parsed.answerOn = AnswerOn::Worker;
    } else if (parsed.request.path == "/seedscript.php") {
        // The parsed query is kept for route(), which does not parse it again; a request for this
        // path therefore has to pass through parse() first. A plus sign stays a plus sign here,
        // unlike in the form fields socialPost() reads.
        parsed.query = QueryString::parse(parsed.request.query, PlusMeans::Plus);
        // A query that does not parse is refused where it was read.
        if (parsed.query)
            parsed.answerOn = ScriptActions::answerOn(parsed.query.value());
    }
    return parsed;
}

Response Router::route(const ParsedRequest& parsed)
{
    const Request& request = parsed.request;
    // Comes before any path is looked at, so the limit holds for all handlers.
    if (request.body.size() > kMaxBodyBytes)
        return refuse(413, "request body too large");

    if (request.path == "/seedscript.php") {
        // Not HEAD: many actions write, and a HEAD must change nothing.
        if (request.method != "GET" && request.method != "POST")
            return notAllowed("GET, POST");
        if (!parsed.query)
            return refuse(400, parsed.query.error());
        return m_actions->handle(request, parsed.query.value());
    }
    if (request.path == "/graph/me/feed") {
        if (request.method != "POST")
            return notAllowed("POST");
        return socialPost(request);
    }
    if (AdminPage::serves(request.path))
        return m_admin->handle(request);
    if (request.method == "HEAD") {
        // The GET answer; libmicrohttpd sends its head without the body.
        ParsedRequest asGet = parsed;
        // The copy's method is now GET, so the nested call passes the HEAD step and goes no
        // deeper. A path that is not found thus gives HEAD the same 404 as GET.
        asGet.request.method = "GET";
        return route(asGet);
    }
    if (request.method != "GET")
        return notAllowed("GET, HEAD");
    if (request.path == "/ping")
        return textResponse("pong");
    if (request.path == "/metrics") {
        if (!m_metricsFrom.contains(request.peer))
            return refuse(403, "metrics are not served to this address");
        return {200, "text/plain; version=0.0.4; charset=utf-8", m_metrics.render(m_store)};
    }
    if (request.path == "/db.sqlite")
        return catalogueFile(request);
    // The length test leaves room for exactly one character before the constant, the slash a
    // request path starts with.
    if (request.path.size() == wk::kCatalogueTagPath.size() + 1 && request.path.ends_with(wk::kCatalogueTagPath))
        return catalogueTag();
    if (request.path.starts_with("/deltas/"))
        return deltaFile(request.path.substr(8));
    if (request.path.starts_with("/seeds/")) {
        // Decoded before screenshot() resolves it, so that "%2e%2e" is judged as the ".." it
        // stands for. A plus sign in a file name is kept.
        auto decoded = percentDecode(request.path.substr(7), PlusMeans::Plus);
        if (!decoded)
            return refuse(400, decoded.error());
        return screenshot(decoded.value());
    }
    // The page handlers come last and may each decline, so the 404 below is reached only when both
    // do.
    if (auto page = appPage(request.path))
        return *page;
    if (auto page = sharePage(m_store, request))
        return *page;
    return refuse(404, "not found");
}

std::optional<CatalogueFiles> Router::currentCatalogue()
{
    // The usual case. Only when the shelf has nothing to offer is the catalogue exported within
    // this request and the shelf asked again; if that fails too, the callers answer 500.
    if (auto files = m_catalogue->current())
        return files;
    if (auto exported = exportCatalogue(m_store, m_dataDir); !exported)
        return std::nullopt;
    return m_catalogue->current();
}

Response Router::catalogueTag()
{
    auto files = currentCatalogue();
    if (!files)
        return refuse(500, "the catalogue is not ready");
    Response answer = textResponse(files->tag);
    // Replaces the headers textResponse() set. The tag changes with the catalogue, so a cache has
    // to ask again before reusing it.
    answer.headers = {{"Cache-Control", "no-cache"}, {"X-Content-Type-Options", "nosniff"}};
    return answer;
}

Response Router::deltaFile(const std::string& name)
{
    // Only the content-addressed names: a base's own name moves on with each export and is sent as a 226.
    if (!wk::isCatalogueDeltaName(name))
        return refuse(404, "not found");
    auto file = OpenFile::open(m_dataDir / "deltas" / name);
    if (!file)
        return refuse(404, "not found");
    Response answer{200, "application/octet-stream", {}, file.value(), {}};
    // 31536000 seconds are 365 days; a cache may keep the file that long without asking, since a
    // content-addressed name does not come to mean other bytes.
    answer.headers = {{"Cache-Control", "public, max-age=31536000, immutable"}, {"X-Content-Type-Options", "nosniff"}};
    return answer;
}

Response Router::catalogueFile(const Request& request)
{
    auto files = currentCatalogue();
    if (!files)
        return refuse(500, "the catalogue is not ready");
    // Each encoding is its own representation, so each has its own strong tag.
    std::string plainTag = "\"" + files->tag + "\"";
    std::string gzipTag = "\"" + files->tag + "-gz\"";
    // Without a gzip copy the plain file goes out, whatever the client accepts.
    bool sendGzip = files->gzip && acceptsGzip(request.acceptEncoding);
    Response answer{200, "application/x-sqlite3", {}, sendGzip ? files->gzip : files->plain, {}};
    answer.headers = {{"ETag", sendGzip ? gzipTag : plainTag}, {"Vary", "Accept-Encoding, A-IM"}};
    // Either tag proves the client holds this catalogue, even if it would now be sent the other
    // encoding. This has to come before the delta, so that an up-to-date client is not sent one.
    if (tagMatches(request.ifNoneMatch, plainTag) || tagMatches(request.ifNoneMatch, gzipTag)) {
        // No body, so nothing is encoded: a client would try to unpack an empty gzip stream.
        answer.status = 304;
        answer.file.reset();
        return answer;
    }
    if (auto delta = catalogueDelta(request, plainTag))
        return *delta;
    // Added only now, because the 304 and the delta above must not claim to be gzipped.
    if (sendGzip)
        answer.headers.emplace_back("Content-Encoding", "gzip");
    return answer;
}

std::optional<Response> Router::catalogueDelta(const Request& request, const std::string& currentTag)
{
    if (!acceptsDelta(request.acceptIm))
        return std::nullopt;
    // The first tag in the client's order that has a delta file wins. With none, the caller sends
    // the full catalogue.
    for (const std::string& base : catalogueTagsIn(request.ifNoneMatch)) {
        auto file = OpenFile::open(deltaFrom(m_dataDir, base));
        if (!file)
            continue;
        // 226 IM Used: the body is a delta against the instance the client named, not the file itself.
        Response answer{226, "application/octet-stream", {}, file.value(), {}};
        // The tag is the plain file's even for a client that accepts gzip, as it names what the
        // client holds after applying the delta. Vary lists If-None-Match because the base named
        // there decides the body.
        answer.headers = {{"ETag", currentTag},
                          {"IM", std::string(wk::kCatalogueDeltaFormat)},
                          {"Delta-Base", "\"" + base + "\""},
                          {"Vary", "Accept-Encoding, A-IM, If-None-Match"},
                          {"Cache-Control", "no-cache"}};
        return answer;
    }
    return std::nullopt;
}

Response Router::screenshot(const std::string& decodedPath)
{
    auto path = resolveStaticFile(m_dataDir / "seeds", decodedPath);
    // A path that does not resolve gets the same answer as a file that cannot be opened.
    if (!path)
        return refuse(404, "not found");
    auto file = OpenFile::open(*path);
    if (!file)
        return refuse(404, "not found");
    Response answer{200, contentTypeOf(*path), {}, file.value(), {}};
    // Pictures come from users; a browser must never take one for a page.
    answer.headers = {{"X-Content-Type-Options", "nosniff"}};
    return answer;
}

Response Router::socialPost(const Request& request)
{
    // A form body; a client that puts the fields in the query instead is served the same.
    auto fields = QueryString::parse(request.body.empty() ? request.query : request.body, PlusMeans::Space);
    if (!fields)
        return refuse(400, fields.error());
    auto field = [&](std::string_view key) {
        const std::string* value = fields.value().find(key);
        // A field that is too long is cut instead of refused, and a missing one becomes empty
        // text.
        return value ? value->substr(0, kMaxSocialFieldBytes) : std::string();
    };
    SocialPost post{field("message"), field("link"),    field("picture"),
                    field("name"),    field("caption"), field("description")};
    // The other fields only dress up a post: one with just a caption is refused.
    if (post.message.empty() && post.link.empty())
        return refuse(400, "a post needs a message or a link");
    auto id = m_store.addSocialPost(post);
    if (!id)
        return refuse(500, id.error());
    // The id is sent as a JSON string, and being a number it needs no escaping.
    return jsonResponse("{\"id\":\"" + std::to_string(id.value()) + "\"}");
}

} // namespace seedservice
