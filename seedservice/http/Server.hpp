#pragma once

#include "seedservice/core/Failure.hpp"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

struct MHD_Daemon;

namespace seedservice {

class CatalogueRefresher;
class ConnectionDeadlines;
class Router;
class WorkerPool;

struct ServerOptions {
    std::string bind = "127.0.0.1";
    // 0 picks a free port; port() tells which.
    int port = 8737;
    // Event loops, each serving many connections; none waits for a change to be committed or for an
    // answer to be worked out from the store (a reader thread per loop does that).
    int threads = 16;
    // Threads for requests that take long (uploads, whose pictures are decoded); started as needed. Few,
    // since each may hold a decoded picture.
    int workers = 4;
    // Request bodies held at once by all requests; bodies of announced length wait for their share,
    // others are refused with 503 beyond it.
    std::size_t maxBodyBytesHeld = 128u << 20;
    // A kept-alive connection with nothing under way is closed after this long; it holds no thread.
    std::chrono::seconds idleTimeout{15};
    // The whole request head, and then the whole body, must arrive within these, however steadily.
    std::chrono::milliseconds headDeadline{10000};
    std::chrono::milliseconds bodyDeadline{60000};
    int maxConnections = 10000;
    int maxConnectionsPerAddress = 256;
    // How soon a new seed is exported, and how long votes and favourite counts may wait (ExportSchedule).
    std::chrono::milliseconds exportTick{500};
    std::chrono::milliseconds exportInterval{60000};
    // Where every export is also published for a web server (see publishFiles); nowhere when empty.
    std::filesystem::path publishFolder;
    bool logRequests = true;
    // Where libmicrohttpd's own errors go, a line each; stderr when empty.
    std::function<void(const std::string&)> errorLog = {};
};

// HTTP on top of the router: libmicrohttpd's event loops, bounded heads, bodies, connection counts and
// times, files sent from disk, and the catalogue file kept fresh while it runs.
class Server {
public:
    Server(Router& router, ServerOptions options);
    ~Server();

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the port, so that a busy one is reported before anything else is done; start() calls it
    // when it has not been.
    Status listen();
    // Starts serving on threads of its own and exporting the catalogue in the background.
    Status start();
    int port() const { return m_port; }
    // Stops accepting, finishes the requests under way and joins the threads; safe to call twice.
    void stop();

    // What the server's callbacks reach; public only for them.
    struct Context;

private:
    Router& m_router;
    ServerOptions m_options;
    int m_listenSocket = -1;
    int m_port = 0;
    std::unique_ptr<ConnectionDeadlines> m_deadlines;
    std::unique_ptr<WorkerPool> m_workers;
    // Answers a loop would otherwise have to work out from the store; as many as there are loops.
    std::unique_ptr<WorkerPool> m_readers;
    std::unique_ptr<Context> m_context;
    MHD_Daemon* m_daemon = nullptr;
    std::unique_ptr<CatalogueRefresher> m_refresher;
};

} // namespace seedservice
