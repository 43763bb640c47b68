#pragma once

#include "seedservice/OpenFile.hpp"
#include "seedservice/PictureBudget.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace seedservice {

class CatalogueShelf;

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
    // As the client sent it; the share pages name their picture by it.
    std::string host = {};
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
// catalogue file, screenshots, the connectivity probe, the app's link pages and the social feed.
// Safe to call from many threads at once.
class Router {
public:
    Router(Store& store, std::filesystem::path dataDir);
    ~Router();

    // The answer, with files left open for the server to send from.
    Response route(const Request& request);
    // The answer with any file read into its body, for in-process callers.
    Response handle(const Request& request);
    // Requests that change the store, or take long, are answered away from the event loops.
    static AnswerOn answerOn(const Request& request);

    Store& store() { return m_store; }
    // Shared by every request this router answers, whichever thread it runs on.
    PictureBudget& pictureBudget() { return m_pictureBudget; }
    const std::filesystem::path& dataDir() const { return m_dataDir; }

private:
    Response catalogueFile(const Request& request);
    Response screenshot(const std::string& decodedPath);
    Response socialPost(const Request& request);

    Store& m_store;
    std::filesystem::path m_dataDir;
    PictureBudget m_pictureBudget;
    std::unique_ptr<ScriptActions> m_actions;
    std::unique_ptr<CatalogueShelf> m_catalogue;
};

} // namespace seedservice
