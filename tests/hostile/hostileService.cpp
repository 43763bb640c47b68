// A seed service that misbehaves on purpose, for measuring the real app against it: it answers the probe
// and the status switch, and answers db.sqlite in the way the mode says. The picture modes serve a sound
// catalogue of one seed per platform, "Hostile picture", whose four screenshots are what the mode says.
// On SIGINT or SIGTERM it prints how many requests of each kind it took.
//
//   hostile_service MODE [PORT]
//   MODE: stall | reset | garbage | cut | endless            (db.sqlite)
//         jpeg-bomb | svg-bomb | html-shot                  (screenshots: a 16000 x 16000 JPEG header, a
//                                                            30000 x 30000 SVG, a page; all as image/jpeg)

#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/store/Store.hpp"
#include "tests/pictures/HostilePictures.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

namespace {

// Atomic because each connection has its own thread, and main reads the counts while some of those
// may still run.
std::atomic<long> g_database{0};
std::atomic<long> g_probe{0};
std::atomic<long> g_script{0};
std::atomic<long> g_other{0};
std::atomic<long> g_screenshot{0};
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

// send() may take only part of the bytes: if it takes 4 of 10, the loop goes on with the other 6.
// MSG_NOSIGNAL makes a closed connection an error here; without it SIGPIPE would end the whole
// service.
bool sendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void answer(int fd, std::string_view body)
{
    sendAll(fd,
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + std::string(body));
}

bool isPictureMode(std::string_view mode) { return mode == "jpeg-bomb" || mode == "svg-bomb" || mode == "html-shot"; }

// What the picture modes serve: a catalogue to browse, and the screenshot every seed page asks for.
struct PictureStage {
    std::string catalogue;
    std::string screenshot;
};
// Filled before the service listens and only read afterwards, so the connection threads share it
// without a lock.
PictureStage g_stage;

bool buildPictureStage(std::string_view mode)
{
    namespace fs = std::filesystem;
    // The process id keeps two services running at once out of each other's folder. Anything left
    // under the same name is removed first.
    fs::path folder = fs::temp_directory_path() / ("hostile-service-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The work sits in a lambda so that each early return still reaches the clean-up below. It
    // also destroys the store before its folder is removed.
    bool built = [&] {
        auto store = seedservice::Store::open(folder / "store.sqlite");
        if (!store)
            return false;
        std::vector<seedservice::SeedRecord> seeds;
        int64_t id = 0;
        for (const char* platform : {"PC", "iOS", "Xbox"}) {
            // The version goes in before the seeds, because insertSeeds is told to refuse seeds of
            // unknown versions.
            if (!store.value().addVersion({platform, "1.0", seedservice::Latest::Yes}))
                return false;
            // The id runs on across the platforms, giving 1, 2 and 3, so no two seeds share one.
            seeds.push_back({platform, ++id, "hostile" + std::to_string(id), "Hostile picture", "attacker",
                             "Its screenshots are not what they say.", "hostile", 4, 0, 0, "1.0", "Caves", 0});
        }
        if (!store.value().insertSeeds(seeds, seedservice::UnknownVersions::Refuse) ||
            !seedservice::exportCatalogue(store.value(), folder))
            return false;
        std::ifstream in(folder / "db.sqlite", std::ios::binary);
        // The whole file is read into memory, since the folder is gone by the time a client asks
        // for it. An empty file counts as a failed build.
        g_stage.catalogue.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !g_stage.catalogue.empty();
    }();
    fs::remove_all(folder);
    if (mode == "jpeg-bomb")
        g_stage.screenshot = wk::pictures::jpegClaiming(16000, 16000);
    else if (mode == "svg-bomb")
        g_stage.screenshot = wk::pictures::svgOfSize(30000, 30000);
    else
        g_stage.screenshot = wk::pictures::kHtmlPage;
    return built;
}

// Sends the content type it is given without looking at the body, which is how a page can go out
// as image/jpeg. The length comes from the view, so zero bytes in the catalogue do not cut it
// short.
void answerBytes(int fd, std::string_view contentType, std::string_view body)
{
    sendAll(fd,
            "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(contentType) +
                "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                std::string(body));
}

// Leaves the socket open on return; serve() closes it, and several modes depend on what that close
// does.
void serveDatabase(int fd, std::string_view mode)
{
    if (isPictureMode(mode)) {
        answerBytes(fd, "application/octet-stream", g_stage.catalogue);
        return;
    }
    if (mode == "stall") {
        // Holds the connection without sending a byte, so the client's own time limit has to end
        // the wait. It looks at g_stop every 100 ms.
        while (!g_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else if (mode == "reset") {
        // Lingering is on with a time of zero, which makes the later close() in serve() drop the
        // connection at once instead of ending it in order.
        linger abort{1, 0}; // close with RST
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    } else if (mode == "garbage") {
        sendAll(fd, "this is not an HTTP answer\r\n\r\n");
    } else if (mode == "cut") {
        // Promises 100000 bytes and sends 15, so the connection closes with the body far from
        // complete.
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\nSQLite format 3");
    } else if (mode == "endless") {
        // Gives no Content-Length, so the body lasts until the connection closes, and the client
        // cannot tell beforehand how much will come.
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
        std::string chunk(64 * 1024, '\0');
        // Ends when the client hangs up, which makes sendAll return false, or when the service is
        // stopped.
        while (!g_stop && sendAll(fd, chunk)) {
        }
    }
}

// Handles one request on its own thread and then closes the connection. The mode is a copy, so the
// detached thread depends on no string of main's.
void serve(int fd, std::string mode)
{
    std::string head;
    char buffer[4096];
    // Reads until the blank line that ends the headers, which may arrive in pieces. The limit is
    // checked before each read, so the head can reach 16383 + 4096 bytes but grows no further.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
        auto got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    auto lineEnd = head.find("\r\n");
    // If no line end arrived, npos makes this the whole head. A client that sent nothing gives an
    // empty line, which is counted as other.
    std::string line = head.substr(0, lineEnd);
    // The space before the slash ties the match to the start of the path, so "GET /x/db.sqlite"
    // does not count.
    if (line.find(" /db.sqlite") != std::string::npos) {
        ++g_database;
        serveDatabase(fd, mode);
    } else if (line.find(" /ping") != std::string::npos) {
        ++g_probe;
        answer(fd, "pong");
    } else if (line.find(" /seedscript.php") != std::string::npos) {
        ++g_script;
        // "False" to the status switch turns screenshots on.
        answer(fd, isPictureMode(mode) ? "False" : "True");
    } else if (isPictureMode(mode) && line.find(" /seeds/") != std::string::npos) {
        // Outside the picture modes a screenshot request falls through to the 404 and is counted
        // as other.
        ++g_screenshot;
        answerBytes(fd, "image/jpeg", g_stage.screenshot);
    } else {
        ++g_other;
        sendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
    ::close(fd);
}

} // namespace

// Returns 2 for a missing mode, 1 when set-up fails and 0 after a requested stop.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: hostile_service stall|reset|garbage|cut|endless|jpeg-bomb|svg-bomb|html-shot [PORT]\n");
        return 2;
    }
    std::string mode = argv[1];
    if (isPictureMode(mode) && !buildPictureStage(mode)) {
        std::fprintf(stderr, "hostile_service: cannot build the catalogue\n");
        return 1;
    }
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Lets a restarted service take the same port while connections of the last run are still
    // winding down.
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Listens on the loopback address only, so other machines cannot connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Without a port argument this is 0 and the system picks a free port. getsockname() then reads
    // the real one back for the line printed below.
    address.sin_port = htons(static_cast<std::uint16_t>(argc > 2 ? std::atoi(argv[2]) : 0));
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 64) != 0) {
        std::perror("hostile_service");
        return 1;
    }
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("hostile_service %s listening on http://127.0.0.1:%d/\n", mode.c_str(), ntohs(address.sin_port));
    // Flushed at once, because output to a pipe is buffered and a script waiting for the port
    // would not see it.
    std::fflush(stdout);

    struct sigaction action {};
    action.sa_handler = onSignal; // no SA_RESTART, so accept() returns on the signal
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    while (!g_stop) {
        int fd = ::accept(listener, nullptr, nullptr);
        // An accept() cut short by a signal gives -1, which is skipped so that the loop can look
        // at g_stop again.
        if (fd >= 0)
            std::thread(serve, fd, mode).detach();
    }
    // The connection threads are detached and not waited for, so these are the counts at this
    // moment.
    std::printf("requests: db.sqlite %ld, ping %ld, seedscript %ld, screenshots %ld, other %ld\n", g_database.load(),
                g_probe.load(), g_script.load(), g_screenshot.load(), g_other.load());
    return 0;
}
