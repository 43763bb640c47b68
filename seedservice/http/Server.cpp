#include "seedservice/http/Server.hpp"

#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/catalogue/FilePublisher.hpp"
#include "seedservice/core/EventLoopThread.hpp"
#include "seedservice/core/Limits.hpp"
#include "seedservice/core/Responses.hpp"
#include "seedservice/core/WorkerPool.hpp"
#include "seedservice/http/BodyBudget.hpp"
#include "seedservice/http/CatalogueRefresher.hpp"
#include "seedservice/http/ConnectionDeadlines.hpp"
#include "seedservice/http/RequestFraming.hpp"
#include "seedservice/http/Router.hpp"
#include "seedservice/store/Store.hpp"

#include <microhttpd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace seedservice {

struct Server::Context {
    // A constructor of its own: clang 14 cannot build an aggregate from parentheses (make_unique).
    Context(Router& servedBy, ServerOptions chosen, ConnectionDeadlines& timing, WorkerPool& pool,
            WorkerPool& readerPool)
        : router(servedBy)
        , options(std::move(chosen))
        , deadlines(timing)
        , workers(pool)
        , readers(readerPool)
    {}

    Router& router;
    ServerOptions options;
    ConnectionDeadlines& deadlines;
    WorkerPool& workers;
    WorkerPool& readers;
    BodyBudget bodies{options.maxBodyBytesHeld};

    // Requests answered away from the loops, whose connections are suspended until then. The daemon
    // may stop only once none is left; while it stops, requests are answered on the loops.
    std::mutex handOverMutex;
    std::condition_variable handedBack;
    int handedOver = 0;
    bool stopping = false;

    bool beginHandOver()
    {
        std::lock_guard lock(handOverMutex);
        if (stopping)
            return false;
        ++handedOver;
        return true;
    }

    void endHandOver()
    {
        {
            std::lock_guard lock(handOverMutex);
            --handedOver;
        }
        handedBack.notify_all();
    }

    void waitForHandOvers()
    {
        std::unique_lock lock(handOverMutex);
        stopping = true;
        handedBack.wait(lock, [this] { return handedOver == 0; });
    }
};

namespace {

using Clock = std::chrono::steady_clock;

// One request from its first line to its answer.
struct Exchange {
    std::string target;
    Clock::time_point began = Clock::now();
    // Where libmicrohttpd holds the request line's target; it reads it as a C string, so a NUL cuts it.
    const char* targetStart = nullptr;
    std::string body;
    // Taken from Context::bodies for this body, and given back when the exchange ends.
    std::size_t heldBytes = 0;
    // The Content-Length, and the body bytes that have come so far, kept or not.
    std::size_t announced = 0;
    std::size_t received = 0;
    bool bodyTooLarge = false;
    bool serverBusy = false;
    bool headSeen = false;
    // Suspended until the body's share of memory is free; the call that follows resuming brings no body.
    bool awaitingShare = false;
    // A request that waits for the store is answered on a worker while its connection is suspended.
    bool handedOver = false;
    std::optional<Response> answer;
    int status = 0;
};

ConnectionDeadlines::Watch* watchOf(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<ConnectionDeadlines::Watch*>(info->socket_context) : nullptr;
}

std::string headerOf(MHD_Connection* connection, const char* name)
{
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? value : "";
}

std::string peerOf(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    char text[NI_MAXHOST] = "";
    if (!info || !info->client_addr)
        return {};
    socklen_t length = info->client_addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (getnameinfo(info->client_addr, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return text;
}

void* beginExchange(void*, const char* uri, MHD_Connection*)
{
    auto* exchange = new Exchange;
    exchange->target = uri ? uri : "";
    exchange->targetStart = uri;
    return exchange;
}

// The router wants the path and query exactly as sent, so nothing is unescaped on the way.
size_t keepEscaped(void*, MHD_Connection*, char* text) { return std::strlen(text); }

void connectionChanged(void* cls, MHD_Connection* connection, void** socketContext, MHD_ConnectionNotificationCode code)
{
    auto& context = *static_cast<Server::Context*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        auto* watch = context.deadlines.watch(info ? info->connect_fd : -1);
        watch->closeBy(Clock::now() + context.options.headDeadline);
        *socketContext = watch;
        context.router.metrics().connectionOpened();
    } else if (*socketContext) {
        context.router.metrics().connectionClosed();
        context.deadlines.forget(static_cast<ConnectionDeadlines::Watch*>(*socketContext));
        *socketContext = nullptr;
    }
}

void exchangeDone(void* cls, MHD_Connection* connection, void** exchangeContext, MHD_RequestTerminationCode)
{
    auto& context = *static_cast<Server::Context*>(cls);
    auto* exchange = static_cast<Exchange*>(*exchangeContext);
    *exchangeContext = nullptr;
    if (auto* watch = watchOf(connection)) {
        // The next request's head may begin once the connection has sat idle for as long as it may.
        watch->closeBy(Clock::now() + context.options.idleTimeout + context.options.headDeadline);
    }
    if (exchange && exchange->heldBytes > 0)
        context.bodies.release(exchange->heldBytes);
    if (exchange && exchange->status != 0)
        context.router.metrics().requestDone(exchange->target, exchange->status, Clock::now() - exchange->began);
    if (exchange && context.options.logRequests && exchange->status != 0) {
        // Only the path: queries carry device ids and push tokens.
        std::string path = exchange->target.substr(0, exchange->target.find('?'));
        std::printf("%s %d\n", path.c_str(), exchange->status);
    }
    delete exchange;
}

MHD_Result send(MHD_Connection* connection, Exchange& exchange, Response answer)
{
    MHD_Response* response = nullptr;
    if (answer.file) {
        int copy = fcntl(answer.file->descriptor(), F_DUPFD_CLOEXEC, 0);
        if (copy >= 0)
            response = MHD_create_response_from_fd_at_offset64(answer.file->size(), copy, 0);
        if (!response && copy >= 0)
            ::close(copy);
        if (!response)
            answer = refuse(500, "cannot send the file");
    }
    if (!response)
        response = MHD_create_response_from_buffer(answer.body.size(), answer.body.data(), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    if (!answer.contentType.empty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
    for (const auto& [name, value] : answer.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    exchange.status = answer.status;
    MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    MHD_destroy_response(response);
    return queued;
}

// libmicrohttpd's own complaints: requests it refused itself, sockets that failed.
void logLibraryError(void* cls, const char* format, va_list arguments)
{
    const auto& options = *static_cast<const ServerOptions*>(cls);
    char line[512];
    std::vsnprintf(line, sizeof line, format, arguments);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (options.errorLog)
        options.errorLog(text);
    else
        std::fprintf(stderr, "libmicrohttpd: %s\n", text.c_str());
}

Response busy() { return refuse(503, "too many large requests at once; try again shortly"); }

Response closing(Response answer)
{
    answer.headers.emplace_back("Connection", "close");
    return answer;
}

MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* name, size_t nameSize, const char* value,
                         size_t valueSize)
{
    static_cast<RequestHead*>(cls)->headers.emplace_back(std::string_view(name, nameSize),
                                                         std::string_view(value ? value : "", value ? valueSize : 0));
    return MHD_YES;
}

// The head as it came. libmicrohttpd hands the target over as a C string, which a NUL cuts short; the
// version it parsed follows the whole target in the same request line, so a wider span shows one.
RequestHead headOf(MHD_Connection* connection, const Exchange& exchange, const char* method, const char* version,
                   std::string& target)
{
    constexpr std::ptrdiff_t kMaxRequestLine = 64 * 1024;
    target = exchange.target;
    const char* start = exchange.targetStart;
    if (start && version && std::strncmp(version, "HTTP/", 5) == 0 && version > start &&
        version - start <= kMaxRequestLine && static_cast<std::size_t>(version - start) > target.size() + 1)
        target.push_back('\0');
    RequestHead head{method, target};
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, &collectHeader, &head);
    return head;
}

MHD_Result answer(void* cls, MHD_Connection* connection, const char*, const char* method, const char* version,
                  const char* uploadData, size_t* uploadSize, void** exchangeContext)
{
    markEventLoopThread();
    auto& context = *static_cast<Server::Context*>(cls);
    auto* exchange = static_cast<Exchange*>(*exchangeContext);
    if (!exchange)
        return MHD_NO;
    if (!exchange->headSeen) {
        exchange->headSeen = true;
        if (auto* watch = watchOf(connection))
            watch->closeBy(Clock::now() + context.options.bodyDeadline);
        // A head that cannot be served is answered before a byte of any body is read.
        std::string target;
        Framing framing = frameRequest(headOf(connection, *exchange, method, version, target));
        if (framing.refusal)
            return send(connection, *exchange, std::move(*framing.refusal));
        if (framing.announced == 0)
            return MHD_YES;
        std::size_t announced = framing.announced;
        exchange->announced = announced;
        // The body's share of memory is taken before a byte of it is read; while others hold too much the
        // connection waits, suspended, and is resumed once its share is free.
        auto claim = context.bodies.claim(
            announced,
            [connection, exchange] {
                exchange->awaitingShare = true;
                MHD_suspend_connection(connection);
            },
            [connection, exchange, announced](bool granted) {
                if (granted)
                    exchange->heldBytes = announced;
                else
                    exchange->serverBusy = true;
                MHD_resume_connection(connection);
            });
        if (claim == BodyBudget::Claim::Refused)
            return send(connection, *exchange, closing(busy()));
        if (claim == BodyBudget::Claim::Granted)
            exchange->heldBytes = announced;
        return MHD_YES;
    }
    if (exchange->awaitingShare) {
        exchange->awaitingShare = false;
        // Refused while it waited: answered before its body is read.
        if (exchange->serverBusy)
            return send(connection, *exchange, closing(busy()));
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        exchange->received += *uploadSize;
        if (exchange->body.size() + *uploadSize > kMaxBodyBytes) {
            exchange->bodyTooLarge = true;
        } else if (exchange->body.size() + *uploadSize > exchange->heldBytes) {
            // A body of unknown length takes its share as it comes.
            if (context.bodies.tryClaim(*uploadSize))
                exchange->heldBytes += *uploadSize;
            else
                exchange->serverBusy = true;
        }
        if (!exchange->bodyTooLarge && !exchange->serverBusy) {
            // Held once, in one piece: no regrowing copies as it arrives.
            if (exchange->body.empty())
                exchange->body.reserve(exchange->heldBytes);
            exchange->body.append(uploadData, *uploadSize);
        }
        *uploadSize = 0;
        return MHD_YES;
    }
    if (exchange->answer)
        return send(connection, *exchange, std::move(*exchange->answer));
    if (exchange->handedOver)
        return MHD_YES;
    if (auto* watch = watchOf(connection))
        watch->noDeadline();
    // The whole request has come, so a body shorter than announced never will: waiting for it would only
    // call this again and again.
    if (exchange->received < exchange->announced)
        return send(connection, *exchange, closing(refuse(400, "the body ended before its Content-Length")));
    if (exchange->bodyTooLarge)
        return send(connection, *exchange, refuse(413, "request body too large"));
    if (exchange->serverBusy)
        return send(connection, *exchange, busy());

    Request request;
    request.method = method;
    std::size_t question = exchange->target.find('?');
    request.path = exchange->target.substr(0, question);
    if (question != std::string::npos)
        request.query = exchange->target.substr(question + 1);
    request.body = std::move(exchange->body);
    request.ifNoneMatch = headerOf(connection, MHD_HTTP_HEADER_IF_NONE_MATCH);
    request.acceptEncoding = headerOf(connection, MHD_HTTP_HEADER_ACCEPT_ENCODING);
    request.host = headerOf(connection, MHD_HTTP_HEADER_HOST);
    request.cookie = headerOf(connection, MHD_HTTP_HEADER_COOKIE);
    request.peer = peerOf(connection);
    request.acceptIm = headerOf(connection, "A-IM");
    ParsedRequest parsed = Router::parse(std::move(request));
    AnswerOn where = parsed.answerOn;
    if (where == AnswerOn::Loop) {
        Response answered = context.router.route(parsed);
        if (!answered.buildOffLoop)
            return send(connection, *exchange, std::move(answered));
    }
    // Never on a loop: a write would hold it until its commit, an answer built from the store for as long
    // as that takes. Refused only while the server stops.
    if (!context.beginHandOver()) {
        Response refused = closing(refuse(503, "the service is stopping; try again shortly"));
        refused.headers.emplace_back("Retry-After", "5");
        return send(connection, *exchange, std::move(refused));
    }
    // The loop serves its other connections meanwhile; libmicrohttpd calls back here once the
    // connection is resumed, and the answer is sent then.
    exchange->handedOver = true;
    MHD_suspend_connection(connection);
    auto handBack = [&context, connection] {
        MHD_resume_connection(connection);
        context.endHandOver();
    };
    if (where == AnswerOn::Writer) {
        // Answered on the writer inside the group its change is committed with, and sent once that
        // commit is in the file.
        context.router.store().inWriterGroup(
            [&context, exchange, parsed = std::move(parsed)] { exchange->answer = context.router.route(parsed); },
            [exchange, handBack](const Status& committed) {
                if (!committed)
                    exchange->answer = refuse(500, "the change could not be stored");
                handBack();
            });
    } else {
        WorkerPool& pool = where == AnswerOn::Worker ? context.workers : context.readers;
        pool.post([&context, exchange, handBack, parsed = std::move(parsed)] {
            exchange->answer = context.router.route(parsed);
            handBack();
        });
    }
    return MHD_YES;
}

} // namespace

Server::Server(Router& router, ServerOptions options)
    : m_router(router)
    , m_options(std::move(options))
{}

Server::~Server()
{
    stop();
    if (m_listenSocket >= 0)
        ::close(m_listenSocket);
}

Status Server::listen()
{
    if (m_listenSocket >= 0)
        return Status::success();
    std::string where = m_options.bind + ":" + std::to_string(m_options.port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (int failed = getaddrinfo(m_options.bind.c_str(), std::to_string(m_options.port).c_str(), &hints, &found))
        return Failure{"cannot listen on " + where + ": " + gai_strerror(failed)};
    int socket = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int yes = 1;
    bool bound = socket >= 0 && setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
        ::bind(socket, found->ai_addr, found->ai_addrlen) == 0 && ::listen(socket, SOMAXCONN) == 0;
    int reason = errno;
    freeaddrinfo(found);
    if (!bound) {
        if (socket >= 0)
            ::close(socket);
        return Failure{"cannot listen on " + where + ": " + std::strerror(reason)};
    }
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                                 : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    m_listenSocket = socket;
    return Status::success();
}

Status Server::start()
{
    if (auto listening = listen(); !listening)
        return listening;
    m_deadlines = std::make_unique<ConnectionDeadlines>(std::chrono::milliseconds(100));
    unsigned threads = static_cast<unsigned>(std::max(m_options.threads, 1));
    m_workers = std::make_unique<WorkerPool>(static_cast<std::size_t>(std::max(m_options.workers, 1)));
    m_readers = std::make_unique<WorkerPool>(threads);
    m_context = std::make_unique<Context>(m_router, m_options, *m_deadlines, *m_workers, *m_readers);
    // The logger comes first, or libmicrohttpd prints what it says before it to stderr itself.
    m_daemon = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TURBO | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG, 0, nullptr,
        nullptr, &answer, m_context.get(), MHD_OPTION_EXTERNAL_LOGGER, &logLibraryError, &m_context->options,
        MHD_OPTION_LISTEN_SOCKET, m_listenSocket, MHD_OPTION_THREAD_POOL_SIZE, threads, MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned>(m_options.idleTimeout.count()), MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned>(m_options.maxConnections), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        static_cast<unsigned>(m_options.maxConnectionsPerAddress), MHD_OPTION_URI_LOG_CALLBACK, &beginExchange, nullptr,
        MHD_OPTION_UNESCAPE_CALLBACK, &keepEscaped, nullptr, MHD_OPTION_NOTIFY_CONNECTION, &connectionChanged,
        m_context.get(), MHD_OPTION_NOTIFY_COMPLETED, &exchangeDone, m_context.get(), MHD_OPTION_END);
    if (!m_daemon) {
        m_context.reset();
        m_readers.reset();
        m_workers.reset();
        m_deadlines.reset();
        return Failure{"the server did not start"};
    }
    // The daemon closes the listening socket when it stops.
    m_listenSocket = -1;
    auto exporter = [&store = m_router.store(), dataDir = m_router.dataDir(), folder = m_options.publishFolder] {
        Status exported = exportCatalogue(store, dataDir);
        if (!exported || folder.empty())
            return exported;
        auto published = publishExported(dataDir, folder);
        return published ? Status::success() : Status::failure("cannot publish: " + published.error());
    };
    m_refresher = std::make_unique<CatalogueRefresher>(m_router.store(), std::move(exporter),
                                                       ExportSchedule{m_options.exportTick, m_options.exportInterval},
                                                       &m_router.metrics());
    return Status::success();
}

void Server::stop()
{
    m_refresher.reset();
    if (m_daemon) {
        // Every suspended connection must be resumed before the daemon may stop.
        m_context->waitForHandOvers();
        m_context->bodies.close();
        MHD_stop_daemon(m_daemon);
        m_daemon = nullptr;
    }
    m_readers.reset();
    m_workers.reset();
    m_deadlines.reset();
}

} // namespace seedservice
