#include "seedservice/CatalogueExport.hpp"

#include "seedservice/Store.hpp"

#include <SQLiteCpp/SQLiteCpp.h>

#include <atomic>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace seedservice {
namespace {

const std::set<std::string> kCatalogueTables{"PC", "iOS", "Xbox", "Versions"};

std::string quotedName(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted.push_back('"');
        quoted.push_back(c);
    }
    return quoted + "\"";
}

// Leaves only the catalogue in the copy and rewrites it, so no page of the service's own tables
// (devices, push tokens, votes) survives in the published file.
Status stripToCatalogue(const std::filesystem::path& copy)
{
    try {
        SQLite::Database db(copy.string(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA journal_mode = DELETE");
        std::vector<std::string> others;
        SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
        while (tables.executeStep()) {
            std::string name = tables.getColumn(0).getString();
            if (!kCatalogueTables.contains(name))
                others.push_back(name);
        }
        tables.reset();
        for (const std::string& name : others)
            db.exec("DROP TABLE " + quotedName(name));
        db.exec("VACUUM");
        return Done{};
    } catch (const std::exception& error) {
        return Failure{std::string("cannot strip the catalogue copy: ") + error.what()};
    }
}

} // namespace

Status exportCatalogue(Store& store, const std::filesystem::path& dataDir)
{
    static std::atomic<unsigned> exportCount{0};
    std::error_code error;
    std::filesystem::create_directories(dataDir, error);
    if (error)
        return Failure{"cannot create " + dataDir.string() + ": " + error.message()};

    std::filesystem::path copy = dataDir / ("db.sqlite.part-" + std::to_string(getpid()) + "-" +
                                            std::to_string(exportCount.fetch_add(1)));
    std::filesystem::remove(copy, error);
    auto removeCopy = [&] {
        std::error_code ignored;
        std::filesystem::remove(copy, ignored);
    };

    if (auto vacuumed = store.vacuumInto(copy); !vacuumed) {
        removeCopy();
        return vacuumed;
    }
    if (auto stripped = stripToCatalogue(copy); !stripped) {
        removeCopy();
        return stripped;
    }
    std::filesystem::rename(copy, dataDir / "db.sqlite", error);
    if (error) {
        removeCopy();
        return Failure{"cannot put db.sqlite in place: " + error.message()};
    }
    return Done{};
}

} // namespace seedservice
