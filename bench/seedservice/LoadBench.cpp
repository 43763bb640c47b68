/*
 * Measures the seed service under load, with the server and its clients in one process talking
 * HTTP over loopback. main first times the making of two demo catalogues, then serves the second
 * one and runs three load phases one after another, each through load and print. With
 * --write-upload-body it writes a request body to a file instead and stops there. The store and
 * its folder must outlast the server that answers from them, which sets the order of the shutdown.
 */
#include "platform/net/Base64.hpp"
#include "seedservice/demo/DemoCatalogue.hpp"
#include "seedservice/http/Router.hpp"
#include "seedservice/http/Server.hpp"
#include "seedservice/pictures/ScreenshotPainter.hpp"
#include "seedservice/store/Store.hpp"

#include <CLI/CLI.hpp>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The outcome of one load phase. The latencies stay 0 when no request was made.
struct LoadResult {
    std::size_t requests = 0;
    // Requests with no answer or a status other than 200. They are also counted in requests, and
    // their times are among the latencies.
    std::size_t failures = 0;
    double seconds = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double maxMs = 0;
};

// Keeps `connections` clients busy with the queries that makeQuery gives for `duration`, each client
// on one kept-alive connection, and collects every latency.
LoadResult load(int port, int connections, std::chrono::seconds duration,
                const std::function<std::string(int client, int request)>& makeQuery)
{
    std::atomic<std::size_t> failures{0};
    // One vector per client, all made before the threads start, so each thread appends to its own
    // without a lock. Only the failure count is written by several threads, hence the atomic.
    std::vector<std::vector<float>> latencies(static_cast<std::size_t>(connections));
    auto start = Clock::now();
    auto end = start + duration;
    std::vector<std::thread> clients;
    for (int c = 0; c < connections; ++c) {
        // The client number is captured by value because the loop changes it. The rest is captured
        // by reference and stays alive, as the threads are joined before load returns.
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            // Turns off Nagle's algorithm, which could hold back small writes and add its wait to
            // the latencies.
            client.set_tcp_nodelay(true);
            client.set_read_timeout(5);
            auto& mine = latencies[static_cast<std::size_t>(c)];
            // Room for 1,048,576 samples, 4 MiB a client, so that the vector doesn't grow in the
            // middle of a normal run. The loop below stops a client at four times that number.
            mine.reserve(1 << 20);
            for (int r = 0; Clock::now() < end && mine.size() < (1u << 22); ++r) {
                auto before = Clock::now();
                // makeQuery is called by all clients at once, so it must not change shared state.
                // Building the query falls within the measured time.
                auto answer = client.Get(makeQuery(c, r));
                auto after = Clock::now();
                if (!answer || answer->status != 200)
                    ++failures;
                mine.push_back(std::chrono::duration<float, std::milli>(after - before).count());
            }
        });
    }
    for (auto& client : clients)
        client.join();
    LoadResult result;
    // Taken after the joins: requests begun before the end may finish after it, and the rate must
    // be over the time really spent.
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<float> all;
    for (const auto& mine : latencies)
        all.insert(all.end(), mine.begin(), mine.end());
    std::sort(all.begin(), all.end());
    result.requests = all.size();
    result.failures = failures.load();
    if (!all.empty()) {
        // Plain index into the sorted samples: with 1000 of them p50 is number 500 and p99 number
        // 990, counted from 0. A single sample serves as both.
        result.p50Ms = all[all.size() / 2];
        result.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
        result.maxMs = all.back();
    }
    return result;
}

void print(const char* name, const LoadResult& result)
{
    std::printf("%-14s %9zu requests in %.1f s: %8.0f req/s, p50 %.3f ms, p99 %.3f ms, max %.1f ms, %zu failed\n", name,
                result.requests, result.seconds, static_cast<double>(result.requests) / result.seconds, result.p50Ms,
                result.p99Ms, result.maxMs, result.failures);
}

// Empties the folder, opens a new store there and times generateDemo alone, without the opening. A
// failure ends the process; on success the open store passes to the caller through kept.
double timeDemo(const std::filesystem::path& dir, seedservice::DemoOptions options,
                std::optional<seedservice::Store>& kept)
{
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto store = seedservice::Store::open(dir / "store.sqlite");
    if (!store) {
        std::fprintf(stderr, "%s\n", store.error().c_str());
        std::exit(1);
    }
    auto before = Clock::now();
    auto generated = seedservice::generateDemo(store.value(), dir, options);
    double seconds = std::chrono::duration<double>(Clock::now() - before).count();
    if (!generated) {
        std::fprintf(stderr, "%s\n", generated.error().c_str());
        std::exit(1);
    }
    kept.emplace(std::move(store.value()));
    return seconds;
}

// An upload body as large as the service takes: four pictures of noise, each as large a JPEG as fits.
int writeUploadBody(const std::filesystem::path& file)
{
    // The limit is for the JPEG before encoding. Base64 makes four characters of three bytes, so a
    // full picture takes about 1.98 million characters in the body.
    constexpr std::size_t kPictureBytes = 1450 * 1024;
    // A fixed seed gives the same noise, and so the same body, on each run.
    std::mt19937 random(7);
    std::string body;
    for (int n = 1; n <= 4; ++n) {
        std::string jpeg;
        // Tries sides from 1600 down to 250 in steps of 50 and keeps the first JPEG that fits,
        // which makes it the largest of these sizes. Noise hardly compresses, so the size follows
        // the side closely.
        for (int side = 1600; side > 200; side -= 50) {
            seedservice::RgbImage noise{side, side, std::vector<uint8_t>(static_cast<std::size_t>(side * side * 3))};
            for (auto& value : noise.rgb)
                value = static_cast<uint8_t>(random());
            auto encoded = seedservice::encodeJpeg(noise);
            if (encoded && encoded.value().size() <= kPictureBytes) {
                jpeg = std::move(encoded.value());
                break;
            }
        }
        body += (n > 1 ? "&image_file" : "image_file") + std::to_string(n) + "=" + wk::base64Encode(jpeg);
    }
    body += "&image_count=4";
    std::ofstream(file, std::ios::binary) << body;
    std::printf("wrote an upload body of %zu bytes to %s\n", body.size(), file.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"seedservice load run on loopback"};
    int seconds = 10;
    int connections = 32;
    int seedsPerPlatform = 10000;
    app.add_option("--seconds", seconds, "length of each load phase")->capture_default_str()->check(CLI::Range(1, 60));
    app.add_option("--connections", connections, "parallel clients")->capture_default_str()->check(CLI::Range(1, 256));
    app.add_option("--seeds-per-platform", seedsPerPlatform, "catalogue size")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    std::filesystem::path uploadBody;
    app.add_option("--write-upload-body", uploadBody, "only write an upload body of the largest size to this file");
    // Returns from main on a bad option or --help, before any folder is made.
    CLI11_PARSE(app, argc, argv);
    if (!uploadBody.empty())
        return writeUploadBody(uploadBody);

    auto root = std::filesystem::temp_directory_path() / ("seedservice-bench-" + std::to_string(getpid()));
    std::optional<seedservice::Store> painted;
    double paintedSeconds = timeDemo(root / "painted", {300, 1, true}, painted);
    std::printf("demo catalogue, 300 seeds per platform with screenshots: %.2f s\n", paintedSeconds);
    // Closes the store before its folder is deleted.
    painted.reset();
    std::filesystem::remove_all(root / "painted");

    std::optional<seedservice::Store> store;
    // Rows without screenshots, so a large catalogue is quick to make. This store stays open and
    // is the one served below.
    double rowsSeconds = timeDemo(root / "rows", {seedsPerPlatform, 1, false}, store);
    std::printf("demo catalogue, %d seeds per platform, rows only: %.2f s\n", seedsPerPlatform, rowsSeconds);

    seedservice::Router router(store.value(), root / "rows");
    seedservice::ServerOptions options;
    // Port 0 lets the system pick a free one, which is why the port is read from the server after
    // it has started.
    options.port = 0;
    options.logRequests = false;
    // Clients hold their connections open for a whole phase, so there are always more threads than
    // clients: 48 for 32 connections, 272 for 256.
    options.threads = std::max(48, connections + 16);
    seedservice::Server server(router, options);
    if (auto started = server.start(); !started) {
        std::fprintf(stderr, "%s\n", started.error().c_str());
        return 1;
    }
    const char* platforms[] = {"PC", "iOS", "Xbox"};
    // The HTTP layer alone, as the ceiling for the store-backed actions below.
    print("ping", load(server.port(), connections, std::chrono::seconds(seconds), [](int, int) { return "/ping"; }));
    // Each client votes under its own name, and the platform changes with the request: request 5
    // of client 4 asks as bench4 for Xbox, since 5 % 3 is 2.
    auto votes = load(server.port(), connections, std::chrono::seconds(seconds), [&](int client, int request) {
        int id = 1 + (client * 7919 + request * 104729) % seedsPerPlatform;
        return "/seedscript.php?checkVotes=bench" + std::to_string(client) + "&which=" + std::to_string(id) +
            "&platform=" + platforms[request % 3] + "&version=1.8&prevScene=featured";
    });
    print("checkVotes", votes);
    // Goes through the same seeds and platforms as the votes phase, so the two figures differ by
    // the action and not by the rows asked for.
    auto comments = load(server.port(), connections, std::chrono::seconds(seconds), [&](int client, int request) {
        int id = 1 + (client * 7919 + request * 104729) % seedsPerPlatform;
        return "/seedscript.php?fetchComments=Yes&which=" + std::to_string(id) + "&platform=" + platforms[request % 3] +
            "&version=1.8";
    });
    print("fetchComments", comments);
    // The router answers from the store, so the server stops first, then the store closes, and the
    // folder goes last.
    server.stop();
    store.reset();
    std::filesystem::remove_all(root);
    return 0;
}
