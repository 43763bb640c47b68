#include "seedservice/Server.hpp"

#include "seedservice/CatalogueRefresher.hpp"
#include "seedservice/Limits.hpp"
#include "seedservice/Router.hpp"

#include <httplib.h>

#include <cstdio>
#include <sys/socket.h>

namespace seedservice {
namespace {

// The path and query exactly as sent; httplib's own decoded and sorted forms lose what the router needs.
std::pair<std::string, std::string> splitTarget(const std::string& target)
{
    std::size_t question = target.find('?');
    if (question == std::string::npos)
        return {target, {}};
    return {target.substr(0, question), target.substr(question + 1)};
}

} // namespace

Server::Server(Router& router, ServerOptions options)
    : m_router(router), m_options(std::move(options)), m_http(std::make_unique<httplib::Server>())
{
}

Server::~Server()
{
    stop();
}

Status Server::start()
{
    int threads = std::max(m_options.threads, 16);
    m_http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    m_http->set_tcp_nodelay(true);
    m_http->set_keep_alive_timeout(m_options.keepAlive.count());
    // httplib closes a kept-alive connection after 5 requests by default; an app talks more than that.
    m_http->set_keep_alive_max_count(1000);
    m_http->set_read_timeout(m_options.readTimeout.count());
    m_http->set_write_timeout(m_options.writeTimeout.count());
    m_http->set_payload_max_length(kMaxBodyBytes);

    auto serve = [this](const httplib::Request& in, httplib::Response& out) {
        auto [path, query] = splitTarget(in.target);
        Response answer = m_router.handle({in.method, std::move(path), std::move(query), in.body});
        out.status = answer.status;
        out.set_content(std::move(answer.body), answer.contentType.c_str());
    };
    m_http->Get(".*", serve);
    m_http->Post(".*", serve);
    if (m_options.logRequests) {
        // Only the path: queries carry device ids and push tokens.
        m_http->set_logger([](const httplib::Request& in, const httplib::Response& out) {
            std::printf("%s %s %d %zu\n", in.method.c_str(), in.path.c_str(), out.status, out.body.size());
        });
    }

    // httplib listens with a backlog of 5, which drops the connections of a burst of clients for a
    // second; keep the socket and widen the backlog once it is bound.
    int listenSocket = -1;
    m_http->set_socket_options([&listenSocket](int socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenSocket = socket;
    });
    if (m_options.port == 0)
        m_port = m_http->bind_to_any_port(m_options.bind);
    else
        m_port = m_http->bind_to_port(m_options.bind, m_options.port) ? m_options.port : -1;
    if (m_port <= 0)
        return Failure{"cannot listen on " + m_options.bind + ":" + std::to_string(m_options.port)};
    if (listenSocket >= 0)
        ::listen(listenSocket, SOMAXCONN);

    m_refresher = std::make_unique<CatalogueRefresher>(m_router.store(), m_router.dataDir(), m_options.exportTick);
    m_listener = std::thread([this] { m_http->listen_after_bind(); });
    // A stop() issued before the listen loop runs would be lost.
    for (int waited = 0; !m_http->is_running() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!m_http->is_running()) {
        stop();
        return Failure{"the listener did not start"};
    }
    return Done{};
}

void Server::stop()
{
    if (m_listener.joinable()) {
        m_http->stop();
        m_listener.join();
    }
    m_refresher.reset();
}

} // namespace seedservice
