#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace seedservice {

class Store;
class ScriptActions;

struct Request {
    std::string method;
    // Still percent-escaped, e.g. "/seedscript.php", "/db.sqlite", "/seeds/PC/1.8/abc1.jpg".
    std::string path;
    // Raw text after '?', without the '?'; the pairs keep their order and the first key is the action.
    std::string query;
    std::string body;
};

struct Response {
    int status = 200;
    std::string contentType;
    std::string body;
};

// Everything the app fetches, as a pure request to response function: the script actions, the
// catalogue file, screenshots, the connectivity probe, the app's link pages and the social feed.
// Safe to call from many threads at once.
class Router {
public:
    Router(Store& store, std::filesystem::path dataDir);
    ~Router();

    Response handle(const Request& request);

    Store& store() { return m_store; }
    const std::filesystem::path& dataDir() const { return m_dataDir; }

private:
    Response catalogueFile();
    Response screenshot(const std::string& decodedPath);
    Response socialPost(const Request& request);

    Store& m_store;
    std::filesystem::path m_dataDir;
    std::unique_ptr<ScriptActions> m_actions;
};

} // namespace seedservice
