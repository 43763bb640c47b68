#include "seedservice/Router.hpp"

#include "platform/core/TextFile.hpp"

#include "seedservice/AppPages.hpp"
#include "seedservice/CatalogueExport.hpp"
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
    return "application/octet-stream";
}

} // namespace

Router::Router(Store& store, std::filesystem::path dataDir)
    : m_store(store), m_dataDir(std::move(dataDir)), m_actions(std::make_unique<ScriptActions>(m_store, m_dataDir))
{
}

Router::~Router() = default;

Response Router::handle(const Request& request)
{
    if (request.method != "GET" && request.method != "POST")
        return refuse(405, "method not allowed");
    if (request.body.size() > kMaxBodyBytes)
        return refuse(413, "request body too large");

    if (request.path == "/seedscript.php")
        return m_actions->handle(request);
    if (request.path == "/graph/me/feed") {
        if (request.method != "POST")
            return refuse(405, "the feed takes POST");
        return socialPost(request);
    }
    if (request.method != "GET")
        return refuse(405, "method not allowed");
    if (request.path == "/ping")
        return textResponse("pong");
    if (request.path == "/db.sqlite")
        return catalogueFile();
    if (request.path.starts_with("/seeds/")) {
        auto decoded = percentDecode(request.path.substr(7), PlusMeans::Plus);
        if (!decoded)
            return refuse(400, decoded.error());
        return screenshot(*decoded);
    }
    if (auto page = appPage(request.path))
        return *page;
    return refuse(404, "not found");
}

Response Router::catalogueFile()
{
    std::filesystem::path file = m_dataDir / "db.sqlite";
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        if (auto exported = exportCatalogue(m_store, m_dataDir); !exported)
            return refuse(500, exported.error());
    }
    auto bytes = wk::readTextFile(file);
    if (!bytes)
        return refuse(500, "cannot read db.sqlite");
    return {200, "application/x-sqlite3", std::move(*bytes)};
}

Response Router::screenshot(const std::string& decodedPath)
{
    auto file = resolveStaticFile(m_dataDir / "seeds", decodedPath);
    if (!file)
        return refuse(404, "not found");
    auto bytes = wk::readTextFile(*file);
    if (!bytes)
        return refuse(404, "not found");
    return {200, contentTypeOf(*file), std::move(*bytes)};
}

Response Router::socialPost(const Request& request)
{
    // A form body; a client that puts the fields in the query instead is served the same.
    auto fields = QueryString::parse(request.body.empty() ? request.query : request.body, PlusMeans::Space);
    if (!fields)
        return refuse(400, fields.error());
    auto field = [&](std::string_view key) {
        const std::string* value = fields->find(key);
        return value ? value->substr(0, kMaxSocialFieldBytes) : std::string();
    };
    SocialPost post{field("message"), field("link"), field("picture"),
                    field("name"),    field("caption"), field("description")};
    if (post.message.empty() && post.link.empty())
        return refuse(400, "a post needs a message or a link");
    auto id = m_store.addSocialPost(post);
    if (!id)
        return refuse(500, id.error());
    return jsonResponse("{\"id\":\"" + std::to_string(*id) + "\"}");
}

} // namespace seedservice
