#pragma once

#include "seedservice/Result.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace seedservice {

class CatalogueRefresher;
class Router;

struct ServerOptions {
    std::string bind = "127.0.0.1";
    // 0 picks a free port; port() tells which.
    int port = 8737;
    int threads = 48;
    std::chrono::seconds keepAlive{2};
    std::chrono::seconds readTimeout{10};
    std::chrono::seconds writeTimeout{10};
    std::chrono::milliseconds exportTick{500};
    bool logRequests = true;
};

// HTTP on top of the router: cpp-httplib with a fixed pool of workers, bounded bodies and timeouts,
// and the catalogue file kept fresh while it runs.
class Server {
public:
    Server(Router& router, ServerOptions options);
    ~Server();

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and starts serving on a thread of its own; returns once requests are being accepted.
    Status start();
    int port() const { return m_port; }
    // Stops accepting, finishes the requests under way and joins the workers; safe to call twice.
    void stop();

private:
    Router& m_router;
    ServerOptions m_options;
    std::unique_ptr<httplib::Server> m_http;
    std::unique_ptr<CatalogueRefresher> m_refresher;
    std::thread m_listener;
    int m_port = 0;
};

} // namespace seedservice
