/*
 * Answers requests by path and method. route() tries the script actions and the feed first, then
 * the paths that are only read, and ends in a 404; handle() wraps it and loads an answer's open
 * file into the body. answerOn() only says where a request should run, judging by its path and
 * first query key. The catalogue and screenshot answers carry an open file, not bytes, so a caller
 * of route() must send from that file.
 */
#include "seedservice/Router.hpp"

#include "seedservice/AppPages.hpp"
#include "seedservice/SharePages.hpp"
#include "seedservice/CatalogueExport.hpp"
#include "seedservice/CatalogueShelf.hpp"
#include "seedservice/Limits.hpp"
#include "seedservice/QueryString.hpp"
#include "seedservice/Responses.hpp"
#include "seedservice/ScriptActions.hpp"
#include "seedservice/StaticPath.hpp"
#include "seedservice/Store.hpp"

namespace seedservice {
namespace {

std::string contentTypeOf(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    if (extension == ".jpg" || extension == ".jpeg")
        return "image/jpeg";
    if (extension == ".png")
        return "image/png";
    // The comparison is case-sensitive, so ".JPG" ends up here as well.
    return "application/octet-stream";
}

// Whether an Accept-Encoding value takes gzip; "gzip;q=0" refuses it.
bool acceptsGzip(std::string_view accepted)
{
    std::size_t at = accepted.find("gzip");
    if (at == std::string_view::npos)
        return false;
    std::string_view rest = accepted.substr(at + 4);
    std::size_t end = rest.find(',');
    std::string_view parameters = rest.substr(0, end);
    std::size_t quality = parameters.find("q=");
    if (quality == std::string_view::npos)
        return true;
    std::string_view value = parameters.substr(quality + 2);
    // Refuses only a weight made up of zeros and dots. For "gzip;q=0.5, br" the value is "0.5",
    // where the 5 ends the match and gzip is accepted; "gzip;q=0.0" is refused.
    return !(value.starts_with("0") && value.find_first_not_of("0.", 0) == std::string_view::npos);
}

// Whether an If-None-Match list names this tag, or is "*".
bool tagMatches(std::string_view list, std::string_view tag)
{
    if (list.find('*') != std::string_view::npos && list.find_first_not_of(" *") == std::string_view::npos)
        return !list.empty();
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        // A weak tag counts as a match for the strong one, which is enough to decide that the
        // client's copy is still current. The quotes stay on, as the tag passed in has them too.
        if (item.starts_with("W/"))
            item.remove_prefix(2);
        if (item == tag)
            return true;
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    return false;
}

} // namespace

// The last two members are built from the store, the data folder and the picture budget, so the
// class must keep declaring those ahead of them.
Router::Router(Store& store, std::filesystem::path dataDir)
    : m_store(store)
    , m_dataDir(std::move(dataDir))
    , m_actions(std::make_unique<ScriptActions>(m_store, m_dataDir, m_pictureBudget))
    , m_catalogue(std::make_unique<CatalogueShelf>(m_dataDir))
{}

// Defined here because the header only forward-declares types held by unique_ptr, and deleting
// them needs the full definitions.
Router::~Router() = default;

Response Router::handle(const Request& request)
{
    Response answer = route(request);
    if (answer.file) {
        auto bytes = answer.file->readAll();
        // A failed read replaces the whole answer, so the status and headers already chosen are
        // dropped with it.
        if (!bytes)
            return refuse(500, "cannot read the file");
        answer.body = std::move(bytes.value());
        answer.file.reset();
    }
    return answer;
}

AnswerOn Router::answerOn(const Request& request)
{
    if (request.path == "/graph/me/feed")
        return AnswerOn::Writer;
    if (request.path != "/seedscript.php")
        return AnswerOn::Loop;
    std::string_view query = request.query;
    // The first key ends at the first '=' or '&': "act=5&x=1" gives "act", and a query with
    // neither is taken whole.
    return ScriptActions::answerOn(query.substr(0, query.find_first_of("=&")));
}

Response Router::route(const Request& request)
{
    if (request.body.size() > kMaxBodyBytes)
        return refuse(413, "request body too large");

    if (request.path == "/seedscript.php") {
        // Not HEAD: many actions write, and a HEAD must change nothing.
        if (request.method != "GET" && request.method != "POST")
            return notAllowed("GET, POST");
        return m_actions->handle(request);
    }
    if (request.path == "/graph/me/feed") {
        if (request.method != "POST")
            return notAllowed("POST");
        return socialPost(request);
    }
    // Stands below the script and feed branches, so a HEAD to those has already been refused. The
    // copy's method is GET, so route() calls itself just once.
    if (request.method == "HEAD") {
        // The GET answer; libmicrohttpd sends its head without the body.
        Request asGet = request;
        asGet.method = "GET";
        return route(asGet);
    }
    if (request.method != "GET")
        return notAllowed("GET, HEAD");
    if (request.path == "/ping")
        return textResponse("pong");
    if (request.path == "/db.sqlite")
        return catalogueFile(request);
    if (request.path.starts_with("/seeds/")) {
        // Cuts off the seven characters of "/seeds/", so "/seeds/PC/1.8/abc1.jpg" leaves
        // "PC/1.8/abc1.jpg". A '+' in a path is a plain plus, unlike in a form body, where it
        // means a space.
        auto decoded = percentDecode(request.path.substr(7), PlusMeans::Plus);
        if (!decoded)
            return refuse(400, decoded.error());
        return screenshot(decoded.value());
    }
    if (auto page = appPage(request.path))
        return *page;
    if (auto page = sharePage(m_store, request))
        return *page;
    return refuse(404, "not found");
}

Response Router::catalogueFile(const Request& request)
{
    auto files = m_catalogue->current();
    if (!files) {
        // With no catalogue in place yet, the request that finds this out makes the export itself
        // and then looks again.
        if (auto exported = exportCatalogue(m_store, m_dataDir); !exported)
            return refuse(500, "the catalogue is not ready");
        files = m_catalogue->current();
        if (!files)
            return refuse(500, "the catalogue is not ready");
    }
    // Each encoding is its own representation, so each has its own strong tag.
    std::string plainTag = "\"" + files->tag + "\"";
    std::string gzipTag = "\"" + files->tag + "-gz\"";
    // Without a gzip copy the plain file is sent, whatever the client accepts.
    bool sendGzip = files->gzip && acceptsGzip(request.acceptEncoding);
    Response answer{200, "application/x-sqlite3", {}, sendGzip ? files->gzip : files->plain, {}};
    answer.headers = {{"ETag", sendGzip ? gzipTag : plainTag}, {"Vary", "Accept-Encoding"}};
    // Both tags stand for the same catalogue content, so a client holding either form gets a 304,
    // even if this request would have picked the other one.
    if (tagMatches(request.ifNoneMatch, plainTag) || tagMatches(request.ifNoneMatch, gzipTag)) {
        // No body, so nothing is encoded: a client would try to unpack an empty gzip stream.
        answer.status = 304;
        answer.file.reset();
        return answer;
    }
    if (sendGzip)
        answer.headers.emplace_back("Content-Encoding", "gzip");
    return answer;
}

Response Router::screenshot(const std::string& decodedPath)
{
    auto path = resolveStaticFile(m_dataDir / "seeds", decodedPath);
    if (!path)
        return refuse(404, "not found");
    auto file = OpenFile::open(*path);
    // A file that cannot be opened gets the same answer as a path that does not resolve.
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
        // A missing field becomes an empty string and a long one is cut to the limit, so neither
        // makes the post fail here.
        return value ? value->substr(0, kMaxSocialFieldBytes) : std::string();
    };
    // Filled by position, so the order here must follow SocialPost's own.
    SocialPost post{field("message"), field("link"),    field("picture"),
                    field("name"),    field("caption"), field("description")};
    // A picture, name, caption or description alone is not enough.
    if (post.message.empty() && post.link.empty())
        return refuse(400, "a post needs a message or a link");
    auto id = m_store.addSocialPost(post);
    if (!id)
        return refuse(500, id.error());
    return jsonResponse("{\"id\":\"" + std::to_string(id.value()) + "\"}");
}

} // namespace seedservice
