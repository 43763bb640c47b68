/*
 * Runs the seed service, or carries out one maintenance command on its store and exits. The
 * command line is bound to local variables, parsed once, and then dispatched: without a subcommand
 * the service runs until SIGINT or SIGTERM, otherwise the chosen command's result becomes a
 * printed line and an exit code. Both ways turn --store and --data into a store address and a file
 * folder first, except migrate, which names its two stores itself. Exit code 2 stands for unusable
 * store or address options, 1 for work that failed.
 */
#include "seedservice/actions/AdminCommands.hpp"
#include "seedservice/actions/AdminToken.hpp"
#include "seedservice/catalogue/CatalogueExport.hpp"
#include "seedservice/catalogue/FilePublisher.hpp"
#include "seedservice/core/PartFile.hpp"
#include "seedservice/core/Platforms.hpp"
#include "seedservice/demo/DemoCatalogue.hpp"
#include "seedservice/http/Router.hpp"
#include "seedservice/http/Server.hpp"
#include "seedservice/store/Store.hpp"
#include "seedservice/store/StoreAddress.hpp"
#include "seedservice/store/StoreBackup.hpp"
#include "seedservice/store/StoreMigration.hpp"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

namespace {

using namespace seedservice;

// Where the rows are and where the files are: --store sqlite:DIR is --data DIR; a PostgreSQL store
// keeps only the rows, so its files still need --data.
std::optional<StoreAddress> storeAddress(const std::string& store, std::filesystem::path& dataDir)
{
    // Without --store the rows live in a SQLite store inside the data folder, so that folder must
    // be given.
    if (store.empty()) {
        if (dataDir.empty()) {
            std::fprintf(stderr, "--data or --store is required\n");
            return std::nullopt;
        }
        return StoreAddress::sqlite(dataDir);
    }
    auto address = StoreAddress::parse(store);
    if (!address) {
        std::fprintf(stderr, "--store: %s\n", address.error().c_str());
        return std::nullopt;
    }
    // Fills in the caller's dataDir as well. A --data given along with a SQLite store is kept, so
    // rows and files may then be in different folders.
    if (dataDir.empty() && address.value().kind == StoreAddress::Kind::Sqlite)
        dataDir = address.value().folder;
    if (dataDir.empty()) {
        std::fprintf(stderr, "--data is required with a PostgreSQL store: the folder for pictures and snapshots\n");
        return std::nullopt;
    }
    return address.value();
}

// Prints the reason itself when it fails, so callers just return their exit code.
std::optional<Store> openStore(const StoreAddress& address, const std::filesystem::path& dataDir, int connections)
{
    std::error_code error;
    std::filesystem::create_directories(dataDir, error);
    // The error code is checked rather than the return value, which is also false when the folder
    // already exists.
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", dataDir.c_str(), error.message().c_str());
        return std::nullopt;
    }
    auto store = Store::open(address, connections);
    if (!store) {
        std::fprintf(stderr, "%s\n", store.error().c_str());
        return std::nullopt;
    }
    return std::move(store.value());
}

// Turns an outcome into the process's exit code: the error goes to stderr with 1, the success text
// to stdout with 0. The text is ignored on failure, so callers may pass an empty one.
int report(const Status& status, const std::string& success)
{
    if (!status) {
        std::fprintf(stderr, "%s\n", status.error().c_str());
        return 1;
    }
    std::printf("%s\n", success.c_str());
    return 0;
}

// For commands that word their own success message: the value is what gets printed.
int report(const Result<std::string>& said)
{
    return said ? report(Status::success(), said.value()) : report(Status::failure(said.error()), "");
}

// Empty means no versions and no seeds on any listed platform. A store that cannot be read counts
// as not empty, so demo rows are not written on top of unknown contents.
bool storeIsEmpty(Store& store)
{
    auto versions = store.versions();
    if (!versions || !versions.value().empty())
        return false;
    for (std::string_view platform : wk::kPlatformKeys) {
        auto count = store.countSeeds(std::string(platform));
        if (!count || count.value() != 0)
            return false;
    }
    return true;
}

// Runs the service from opening the store to shutdown. The order matters: signals are blocked
// before threads exist, leftovers are removed before requests can create new part files, and the
// port is bound before the demo catalogue is built but served after it.
int serve(const StoreAddress& address, const std::filesystem::path& dataDir, ServerOptions options, bool demo,
          int seedsPerPlatform, const AddressRanges& metricsFrom)
{
    // Signals are taken by sigwait below, so every thread started from here on must have them blocked.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // One connection is asked for per event loop.
    auto store = openStore(address, dataDir, options.threads);
    if (!store)
        return 1;
    // What a crash or kill -9 left half-written: exports, pictures of uploads that were never answered.
    if (int removed = removeLeftoverParts(dataDir); removed > 0)
        std::printf("removed %d unfinished files\n", removed);
    Router router(store.value(), dataDir);
    router.allowMetricsFrom(metricsFrom);
    // Declared after the router it holds a reference to, so it is destroyed first, on the early
    // returns too.
    Server server(router, options);
    // The port first: a busy one is reported before any work, and clients that come while the demo
    // catalogue is built wait in the queue instead of being turned away.
    if (auto listening = server.listen(); !listening) {
        std::fprintf(stderr, "%s\n", listening.error().c_str());
        return 1;
    }
    // With rows already present --demo does nothing, so the service can be restarted with the same
    // options.
    if (demo && storeIsEmpty(store.value())) {
        std::printf("generating the demo catalogue\n");
        DemoOptions demoOptions;
        demoOptions.seedsPerPlatform = seedsPerPlatform;
        if (auto generated = generateDemo(store.value(), dataDir, demoOptions); !generated) {
            std::fprintf(stderr, "demo catalogue failed: %s\n", generated.error().c_str());
            return 1;
        }
    }

    if (auto started = server.start(); !started) {
        std::fprintf(stderr, "%s\n", started.error().c_str());
        return 1;
    }
    // The port is asked of the server, since options.port may be 0 while the bound one is a real
    // number.
    std::printf("seedservice listening on http://%s:%d/\n", options.bind.c_str(), server.port());
    std::fflush(stdout);
    int received = 0;
    // The main thread sleeps here until one of the two blocked signals arrives; the server works
    // on threads of its own.
    sigwait(&signals, &received);
    std::printf("stopping on signal %d\n", received);
    // Requests under way are finished here, while the router and the store still exist.
    server.stop();
    return 0;
}

int runMigration(const std::string& fromText, const std::string& toText)
{
    auto from = StoreAddress::parse(fromText);
    auto to = StoreAddress::parse(toText);
    // A failed parse is tested first, because the kind can be read only from a parsed address.
    if (!from || from.value().kind != StoreAddress::Kind::Sqlite)
        return report(Failure{"--from: a SQLite store, sqlite:DIR"}, "");
    if (!to || to.value().kind != StoreAddress::Kind::Postgres)
        return report(Failure{"--to: a PostgreSQL store, postgresql://user@host:port/db"}, "");
    // The address names a folder, while the migration takes the database file within it. Progress
    // lines are printed as they come.
    return report(migrateStore(from.value().folder / "store.sqlite", to.value().url,
                               [](const std::string& line) { std::printf("%s\n", line.c_str()); }));
}

// Each open connection takes a descriptor; the soft limit is often far below the connection cap.
void raiseDescriptorLimit()
{
    // Raising the soft limit up to the hard one needs no privilege. A failure is ignored, and the
    // service then runs with the limit it had.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Request bodies and pictures are megabytes each; allocated apart and given back whole when freed,
    // they never pile up in the allocator's arenas as glibc's moving threshold would let them.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // Line buffering makes each message appear at once even when stdout is a pipe or a file, where
    // it would otherwise be held back in blocks.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    raiseDescriptorLimit();
    CLI::App app{"seedservice: the Worldkeys seed service"};
    // No subcommand is allowed and means running the service; two at once are refused.
    app.require_subcommand(0, 1);

    std::filesystem::path dataDir;
    ServerOptions options;
    bool demo = false;
    // The default comes from DemoOptions, so the help text and the generator agree on it.
    int seedsPerPlatform = DemoOptions{}.seedsPerPlatform;
    std::string storeText;
    app.add_option("--data", dataDir, "data folder (created when missing)");
    app.add_option("--store", storeText, "sqlite:DIR (the same as --data DIR) or postgresql://user@host:port/db");
    app.add_option("--bind", options.bind, "address to listen on")->capture_default_str();
    app.add_option("--port", options.port, "port to listen on; 0 picks one")
        ->capture_default_str()
        ->check(CLI::Range(0, 65535));
    app.add_flag("--demo", demo, "fill an empty store with the demo catalogue first");
    app.add_option("--seeds-per-platform", seedsPerPlatform, "demo catalogue size")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    app.add_option("--threads", options.threads, "event loops")->capture_default_str()->check(CLI::Range(1, 256));
    app.add_option("--max-connections", options.maxConnections, "open connections in all")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    app.add_option("--max-connections-per-address", options.maxConnectionsPerAddress,
                   "open connections from one client address")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    // Kept as plain seconds for parsing and the range check; converted to the option's
    // milliseconds after parsing.
    int exportIntervalSeconds = 60;
    app.add_option("--export-interval", exportIntervalSeconds,
                   "seconds votes and favourite counts may wait before the catalogue is exported again")
        ->capture_default_str()
        ->check(CLI::Range(1, 86400));
    app.add_option("--publish", options.publishFolder,
                   "also write every export into this folder for a web server, as `publish --to` does");
    // The leading exclamation mark makes this a negative flag: giving --quiet sets logRequests to
    // false.
    app.add_flag("!--quiet", options.logRequests, "no line per request");
    std::string metricsFrom = "127.0.0.0/8,::1";
    app.add_option("--metrics-from", metricsFrom, "addresses /metrics is served to, e.g. 127.0.0.1,10.0.0.0/8")
        ->capture_default_str();

    // The commands have their own --data and --store, separate from the service's. They must
    // follow the command's name: in --data DIR pending the folder goes to the service's variable,
    // and pending reports that it has none.
    std::filesystem::path commandData;
    std::string commandStore;
    // The commands can share these targets because at most one of them is parsed in a run. The
    // store text is captured by reference and so must outlive the parsing.
    auto addData = [&commandStore](CLI::App* command, std::filesystem::path& target) {
        command->add_option("--data", target, "data folder");
        command->add_option("--store", commandStore, "sqlite:DIR (the same as --data DIR) or postgresql://…");
    };
    // Shared by approve and reject, which cannot both be given.
    int64_t uploadId = 0;
    auto* approve = app.add_subcommand("approve", "list a pending user upload");
    approve->add_option("ID", uploadId, "upload id")->required();
    addData(approve, commandData);
    auto* reject = app.add_subcommand("reject", "refuse a pending user upload, or withdraw an approved one");
    reject->add_option("ID", uploadId, "upload id")->required();
    addData(reject, commandData);
    auto* pending = app.add_subcommand("pending", "show the user uploads waiting for approval");
    addData(pending, commandData);

    std::string header;
    std::string text;
    auto* news = app.add_subcommand("add-news", "publish a news item dated today");
    news->add_option("--header", header, "headline")->required();
    news->add_option("--text", text, "text")->required();
    addData(news, commandData);

    std::string udid;
    std::string stat;
    auto* setStat = app.add_subcommand("set-stat", "switch a device's pictures off (True) or on (False)");
    setStat->add_option("UDID", udid, "device id")->required();
    setStat->add_option("VALUE", stat, "True or False")->required()->check(CLI::IsMember({"True", "False"}));
    addData(setStat, commandData);

    // Separate from the service's --seeds-per-platform, with a higher ceiling: 1000000 here
    // against 100000 there.
    int demoSeeds = DemoOptions{}.seedsPerPlatform;
    int demoUploads = DemoOptions{}.uploadsPerPlatform;
    auto* demoCommand = app.add_subcommand("demo", "fill an empty store with the demo catalogue and exit");
    demoCommand->add_option("--seeds-per-platform", demoSeeds, "demo catalogue size")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000000));
    demoCommand->add_option("--uploads-per-platform", demoUploads, "demo user uploads, a quarter of them pending")
        ->capture_default_str()
        ->check(CLI::Range(0, 1000000));
    bool demoRowsOnly = false;
    demoCommand->add_flag("--rows-only", demoRowsOnly, "paint no screenshots");
    addData(demoCommand, commandData);

    std::filesystem::path importFile;
    auto* import = app.add_subcommand("import", "add seeds from a JSON array of objects with a platform key");
    import->add_option("FILE", importFile, "JSON file")->required()->check(CLI::ExistingFile);
    addData(import, commandData);

    auto* adminToken = app.add_subcommand("admin-token", "make a new token for /admin; the old one stops working");
    addData(adminToken, commandData);

    std::filesystem::path backupFile;
    auto* backup = app.add_subcommand("backup", "copy the store, while the service runs, into one SQLite file");
    backup->add_option("--to", backupFile, "the copy (replaced when it exists)")->required();
    addData(backup, commandData);
    std::filesystem::path publishFolder;
    auto* publish = app.add_subcommand("publish",
                                       "write the catalogue, its deltas and the screenshots into a "
                                       "folder any web server can serve");
    publish->add_option("--to", publishFolder, "the folder, laid out as the addresses read")->required();
    addData(publish, commandData);

    std::string migrateFrom;
    std::string migrateTo;
    // Gets no --data or --store, since --from and --to name both ends.
    auto* migrate = app.add_subcommand("migrate", "move every row of a SQLite store into an empty PostgreSQL one");
    migrate->add_option("--from", migrateFrom, "sqlite:DIR")->required();
    migrate->add_option("--to", migrateTo, "postgresql://user@host:port/db")->required();

    // Fills the variables bound above, so none holds the user's value before this line. On --help
    // or a bad option it returns from main with CLI11's exit code.
    CLI11_PARSE(app, argc, argv);

    // Handled before any store address is worked out, as that would fail for want of --data.
    if (migrate->parsed())
        return runMigration(migrateFrom, migrateTo);

    if (app.get_subcommands().empty()) {
        auto address = storeAddress(storeText, dataDir);
        if (!address)
            return 2;
        // Checked before the store is opened, so a mistyped range is reported without touching any
        // data.
        auto ranges = AddressRanges::parse(metricsFrom);
        if (!ranges) {
            std::fprintf(stderr, "--metrics-from: %s\n", ranges.error().c_str());
            return 2;
        }
        options.exportInterval = std::chrono::seconds(exportIntervalSeconds);
        return serve(*address, dataDir, options, demo, seedsPerPlatform, ranges.value());
    }

    // From here on a subcommand was given, so its own store and folder variables apply.
    auto address = storeAddress(commandStore, commandData);
    if (!address)
        return 2;
    // This command and backup come before openStore because neither needs a Store object.
    if (adminToken->parsed()) {
        std::error_code error;
        // Creates the folder itself, which openStore does for the later commands.
        std::filesystem::create_directories(commandData, error);
        auto token = makeAdminToken(commandData);
        if (!token)
            return report(Failure{token.error()}, "");
        // Shown once: only its digest is kept.
        return report(Status::success(), "admin token (shown only now): " + token.value());
    }
    // The copy is made from a SQLite file, which a PostgreSQL store does not have.
    if (backup->parsed()) {
        if (address->kind == StoreAddress::Kind::Postgres)
            return report(Failure{"a PostgreSQL store is backed up with pg_dump"}, "");
        return report(backupStore(address->folder / "store.sqlite", backupFile));
    }
    // A command makes one change at a time.
    auto store = openStore(*address, commandData, 2);
    if (!store)
        return 1;
    if (demoCommand->parsed()) {
        // Refuses rather than skips, unlike --demo on the service: here filling the store is the
        // whole task. A store that cannot be read is refused as well.
        if (!storeIsEmpty(*store))
            return report(Failure{"the store already holds a catalogue"}, "");
        DemoOptions demoOptions;
        demoOptions.seedsPerPlatform = demoSeeds;
        demoOptions.uploadsPerPlatform = demoUploads;
        demoOptions.paintScreenshots = !demoRowsOnly;
        if (auto generated = generateDemo(*store, commandData, demoOptions); !generated)
            return report(generated, "");
        // Exported here because the background refresher belongs to a running server, and this
        // process exits at once. If the export fails the exit code is 1, although the catalogue
        // was generated.
        return report(exportCatalogue(*store, commandData), "generated the demo catalogue");
    }
    if (approve->parsed())
        return report(approveUpload(*store, commandData, uploadId));
    if (reject->parsed())
        return report(rejectUpload(*store, commandData, uploadId));
    if (pending->parsed()) {
        auto listed = listWaitingUploads(*store, commandData);
        // Written as it stands, with no newline added and no formatting applied, so percent signs
        // in it do no harm.
        if (listed)
            std::fputs(listed.value().c_str(), stdout);
        return listed ? 0 : report(Status::failure(listed.error()), "");
    }
    if (news->parsed()) {
        auto added = addNewsItem(*store, header, text, std::chrono::system_clock::now());
        // The id can be read only when the item was added; otherwise the success text stays empty
        // and the error is printed instead.
        return report(added ? Status::success() : Status(Failure{added.error()}),
                      added ? "added news item " + std::to_string(added.value()) : "");
    }
    if (publish->parsed())
        return report(publishFiles(*store, commandData, publishFolder));
    if (setStat->parsed())
        return report(setDeviceStat(*store, udid, stat), "set " + udid + " to " + stat);
    // Import is the one command left, so it is not tested for. A new subcommand must be handled
    // above this line, or it would run an import.
    auto imported = importSeedsFile(*store, importFile);
    if (!imported)
        return report(Failure{imported.error()}, "");
    // As with the demo, the new seeds are exported before the process ends; a failed export gives
    // exit code 1 even though the import itself succeeded.
    return report(exportCatalogue(*store, commandData), "imported " + std::to_string(imported.value()) + " seeds");
}
