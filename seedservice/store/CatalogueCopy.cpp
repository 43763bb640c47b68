#include "data/Platform.hpp"
#include "seedservice/store/Schema.hpp"
#include "seedservice/store/StoreParts.hpp"

namespace seedservice {

Status SqliteStore::copyCatalogue(const std::filesystem::path& target)
{
    try {
        // A connection of its own: reading the store inside one transaction sees one snapshot of it, and
        // only the attached copy is written, so the store's writer goes on meanwhile.
        SQLite::Database db(m_parts->file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.setBusyTimeout(5000);
        SQLite::Statement attach(db, "ATTACH DATABASE ? AS copy");
        attach.bind(1, target.string());
        attach.exec();
        // The copy is renamed into place only once complete, so it needs no journal of its own.
        db.exec("PRAGMA copy.journal_mode = OFF; PRAGMA copy.synchronous = OFF");
        db.exec("BEGIN");
        // The copy's versions keep the store's rowid as their key, so a delta between two copies can name
        // each row and the rows keep their order.
        db.exec("CREATE TABLE copy.\"Versions\"(id INTEGER PRIMARY KEY, platform TEXT, version TEXT, latest INTEGER)");
        db.exec(catalogueSchema("copy"));
        for (std::string_view platform : wk::kPlatformKeys) {
            std::string table = "\"" + std::string(platform) + "\"";
            db.exec("INSERT INTO copy." + table + " SELECT * FROM main." + table + " ORDER BY id");
        }
        db.exec("INSERT INTO copy.\"Versions\"(id, platform, version, latest)"
                " SELECT rowid, platform, version, latest FROM main.\"Versions\" ORDER BY rowid");
        db.exec("COMMIT");
        db.exec("DETACH DATABASE copy");
        return Status::success();
    } catch (const std::exception& error) {
        return Failure{std::string("cannot copy the catalogue: ") + error.what()};
    }
}

} // namespace seedservice
