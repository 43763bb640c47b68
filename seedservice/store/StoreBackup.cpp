/*
 * Copies a live SQLite store into a part file, runs a check on the copy, and only then seals the
 * part file and puts it in place under target's name. A stage that fails returns at once, before
 * that last step. The copy's connection lives in an inner block, so it is closed before the file
 * is measured and sealed.
 */
#include "seedservice/store/StoreBackup.hpp"

#include "seedservice/core/PartFile.hpp"

#include <sqlite3.h>

#include <memory>

namespace seedservice {
namespace {

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, Closer>;

Result<Database> openDatabase(const std::filesystem::path& file, int flags)
{
    sqlite3* raw = nullptr;
    int opened = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    // Owned before the result is looked at, since a failed open usually still yields a handle that
    // has to be closed. It is null only when SQLite had no memory for one, hence the two sources
    // of the message below.
    Database db(raw);
    if (opened != SQLITE_OK)
        return Failure{"cannot open " + file.string() + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened))};
    sqlite3_busy_timeout(raw, 10000);
    return db;
}

} // namespace

Result<std::string> backupStore(const std::filesystem::path& storeFile, const std::filesystem::path& target)
{
    // Read-only: a mistyped --data must not leave an empty new store behind.
    auto source = openDatabase(storeFile, SQLITE_OPEN_READONLY);
    if (!source)
        return Failure{source.error()};
    auto part = PartFile::create(target);
    if (!part)
        return Failure{"cannot write " + target.string() + ": " + part.error()};
    int pages = 0;
    {
        auto copy = openDatabase(part.value().partPath(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!copy)
            return Failure{copy.error()};
        // The destination comes before the source, and an error in starting is left on the
        // destination's connection.
        sqlite3_backup* backup = sqlite3_backup_init(copy.value().get(), "main", source.value().get(), "main");
        if (!backup)
            return Failure{std::string("cannot start the backup: ") + sqlite3_errmsg(copy.value().get())};
        // In one step: one read snapshot, which in WAL mode holds up no writer, and is not restarted by
        // the writes a running service makes meanwhile.
        int stepped = sqlite3_backup_step(backup, -1);
        pages = sqlite3_backup_pagecount(backup);
        // Called whatever the step returned, as it releases the backup; the page count has to be
        // read before it.
        int finished = sqlite3_backup_finish(backup);
        if (stepped != SQLITE_DONE || finished != SQLITE_OK)
            return Failure{std::string("the backup failed: ") +
                           sqlite3_errstr(stepped != SQLITE_DONE ? stepped : finished)};
        sqlite3_stmt* check = nullptr;
        // Stays empty when the check cannot be prepared or gives no row, so that counts as a
        // failed check too.
        std::string verdict;
        if (sqlite3_prepare_v2(copy.value().get(), "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW)
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        sqlite3_finalize(check);
        if (verdict != "ok")
            return Failure{"the copy does not check out: " + verdict};
    }
    std::error_code error;
    auto size = std::filesystem::file_size(part.value().partPath(), error);
    if (error)
        return Failure{"cannot read back the copy: " + error.message()};
    Status kept = part.value().seal(size);
    if (kept)
        kept = part.value().putInPlace();
    if (!kept)
        return Failure{"cannot keep the copy: " + kept.error()};
    return "backed up " + std::to_string(pages) + " pages to " + target.string();
}

} // namespace seedservice
