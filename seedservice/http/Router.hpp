#pragma once

#include "seedservice/core/QueryString.hpp"
#include "seedservice/core/Request.hpp"
#include "seedservice/http/AddressRanges.hpp"
#include "seedservice/http/ServiceMetrics.hpp"
#include "seedservice/pictures/PictureBudget.hpp"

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
class ScriptActions;
class Store;

// A request whose query has been parsed, once: the same pairs choose where it is answered and are what
// its action reads, so an escaped action name cannot be placed as one action and run as another.
struct ParsedRequest {
    Request request;
    // The query of a script action; empty for the other paths.
    Result<QueryString> query = QueryString{};
    AnswerOn answerOn = AnswerOn::Loop;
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
