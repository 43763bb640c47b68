#pragma once

#include "seedservice/AddressRanges.hpp"
#include "seedservice/OpenFile.hpp"
#include "seedservice/PictureBudget.hpp"
#include "seedservice/QueryString.hpp"
#include "seedservice/ServiceMetrics.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace seedservice {

class AdminPage;
class CatalogueShelf;
struct CatalogueFiles;

// Where a request is best answered: on the event loop that read it, on the store's writer inside its
// next group, or on a worker thread (long work such as re-encoding pictures).
enum class AnswerOn { Loop, Writer, Worker };
class Store;
class ScriptActions;

struct Request {
    std::string method;
    // Still percent-escaped, e.g. "/seedscript.php", "/db.sqlite", "/seeds/PC/1.8/abc1.jpg".
    std::string path;
    // Raw text after '?', without the '?'; the pairs keep their order and the first key is the action.
    std::string query;
    std::string body;
    // The headers the catalogue answer depends on; empty when not sent.
    std::string ifNoneMatch = {};
    std::string acceptEncoding = {};
    std::string cookie = {};
    // The client's address as text ("127.0.0.1", "::1"); empty for in-process callers.
    std::string peer = {};
    // A-IM: the delta forms the client can take instead of the whole catalogue.
    std::string acceptIm = {};
    // As the client sent it; the share pages name their picture by it.
    std::string host = {};
};

// A request whose query has been parsed, once: the same pairs choose where it is answered and are what
// its action reads, so an escaped action name cannot be placed as one action and run as another.
struct ParsedRequest {
    Request request;
    // The query of a script action; empty for the other paths.
    Result<QueryString> query = QueryString{};
    AnswerOn answerOn = AnswerOn::Loop;
};

struct Response {
    int status = 200;
    std::string contentType;
    std::string body;
    // Answers sent straight from a file on disk carry it here instead of a body.
    std::shared_ptr<const OpenFile> file = nullptr;
    std::vector<std::pair<std::string, std::string>> headers = {};
};

// Everything the app fetches, as a pure request to response function: the script actions, the
// catalogue file, screenshots, the connectivity probe, the app's link pages, the social feed and the
// moderators' pages.
// Safe to call from many threads at once.
class Router {
public:
    Router(Store& store, std::filesystem::path dataDir);
    ~Router();

    // Parses the query and decides where the request is answered: requests that change the store, or
    // take long, are answered away from the event loops.
    static ParsedRequest parse(Request request);
    // The answer, with files left open for the server to send from.
    Response route(const ParsedRequest& parsed);
    // The answer with any file read into its body, for in-process callers.
    Response handle(const Request& request);

    Store& store() { return m_store; }
    // Shared by every request this router answers, whichever thread it runs on.
    PictureBudget& pictureBudget() { return m_pictureBudget; }
    const std::filesystem::path& dataDir() const { return m_dataDir; }
    ServiceMetrics& metrics() { return m_metrics; }
    // Who may read /metrics; loopback unless told otherwise.
    void allowMetricsFrom(AddressRanges ranges) { m_metricsFrom = std::move(ranges); }

private:
    // The catalogue in place, exported first when there is none yet.
    std::optional<CatalogueFiles> currentCatalogue();
    Response catalogueFile(const Request& request);
    Response catalogueTag();
    Response deltaFile(const std::string& name);
    std::optional<Response> catalogueDelta(const Request& request, const std::string& currentTag);
    Response screenshot(const std::string& decodedPath);
    Response socialPost(const Request& request);

    Store& m_store;
    std::filesystem::path m_dataDir;
    PictureBudget m_pictureBudget;
    ServiceMetrics m_metrics;
    AddressRanges m_metricsFrom = AddressRanges::loopback();
    std::unique_ptr<ScriptActions> m_actions;
    std::unique_ptr<CatalogueShelf> m_catalogue;
    std::unique_ptr<AdminPage> m_admin;
};

} // namespace seedservice
