/*
 * Makes, joins and applies the changesets that turn one catalogue database into another, using
 * SQLite's session extension. Making one compares two files table by table; joining folds two
 * successive changesets into one. Applying works on a copy of the held file inside a transaction,
 * and commits only when the digest of the result equals the one the delta names, so a caller gets
 * either a checked file with its digests or a failure.
 */
#include "data/Changesets.hpp"

#include "data/CatalogueDigest.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace wk {

namespace fs = std::filesystem;

namespace {

struct SessionDeleter {
    void operator()(sqlite3_session* session) const { sqlite3session_delete(session); }
};

// The filter for sqlite3changeset_apply: 0 makes it skip the changes of that table, which is why
// CatalogueDigests::update passes over them too.
int isCatalogueTable(void*, const char* table)
{
    return std::find(kCatalogueTables.begin(), kCatalogueTables.end(), std::string_view(table)) !=
            kCatalogueTables.end()
        ? 1
        : 0;
}

// A held catalogue that does not hold the row a change expects is not the delta's base: give up.
int abortOnConflict(void*, int, sqlite3_changeset_iter*) { return SQLITE_CHANGESET_ABORT; }

// Takes over a buffer that SQLite allocated: it is copied and then freed, so the caller must not
// use the pointer again.
std::string takeBuffer(void* bytes, int size)
{
    std::string out(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
    sqlite3_free(bytes);
    return out;
}

} // namespace

Result<std::string> catalogueChangeset(const fs::path& from, const fs::path& to)
{
    using Answer = Result<std::string>;
    try {
        // The newer file is the main database and the older one is attached as "base". The session
        // records what turns the base's rows into main's, so swapping the two would give the
        // reverse changeset.
        SQLite::Database db(to.string(), SQLite::OPEN_READONLY);
        SQLite::Statement attach(db, "ATTACH DATABASE ? AS base");
        attach.bind(1, from.string());
        attach.exec();
        sqlite3_session* raw = nullptr;
        if (sqlite3session_create(db.getHandle(), "main", &raw) != SQLITE_OK)
            return Answer::failure("cannot start a session");
        // Declared after db and so destroyed before it: a session must be deleted while its
        // connection is still open.
        std::unique_ptr<sqlite3_session, SessionDeleter> session(raw);
        for (std::string_view table : kCatalogueTables) {
            std::string name(table);
            char* message = nullptr;
            int status = sqlite3session_attach(session.get(), name.c_str());
            // The diff records only into tables already attached to the session, hence the order
            // of the two calls.
            if (status == SQLITE_OK)
                status = sqlite3session_diff(session.get(), "base", name.c_str(), &message);
            if (status != SQLITE_OK) {
                // No message is set when the attach itself failed, so the text for the status code
                // stands in. The message is copied before it is freed.
                std::string reason = message ? message : sqlite3_errstr(status);
                sqlite3_free(message);
                return Answer::failure("cannot compare table " + name + ": " + reason);
            }
        }
        int size = 0;
        void* bytes = nullptr;
        if (int status = sqlite3session_changeset(session.get(), &size, &bytes); status != SQLITE_OK)
            return Answer::failure(std::string("cannot write the changeset: ") + sqlite3_errstr(status));
        return takeBuffer(bytes, size);
    } catch (const std::exception& error) {
        return Answer::failure(std::string("cannot compare the catalogues: ") + error.what());
    }
}

Result<std::string> concatChangesets(std::string_view first, std::string_view second)
{
    // An empty changeset means no change, so the other one is already the whole answer.
    if (first.empty())
        return std::string(second);
    if (second.empty())
        return std::string(first);
    int size = 0;
    void* bytes = nullptr;
    // The order counts: second must start from the state first leaves. A row inserted by first and
    // deleted by second drops out of the result.
    int status =
        sqlite3changeset_concat(static_cast<int>(first.size()), const_cast<char*>(first.data()),
                                static_cast<int>(second.size()), const_cast<char*>(second.data()), &size, &bytes);
    if (status != SQLITE_OK)
        return Result<std::string>::failure(std::string("cannot join the changesets: ") + sqlite3_errstr(status));
    return takeBuffer(bytes, size);
}

Result<CatalogueDigests> applyCatalogueDelta(const fs::path& held, const CatalogueDelta& delta, const fs::path& result,
                                             std::optional<CatalogueDigests> heldDigests)
{
    using Answer = Result<CatalogueDigests>;
    // Each failure from here on goes through this, so no half-made result file is left for a
    // caller to pick up. Failing to remove it does not hide the original reason.
    auto fail = [&](std::string reason) {
        std::error_code ignored;
        fs::remove(result, ignored);
        return Answer::failure(std::move(reason));
    };
    std::error_code error;
    fs::copy_file(held, result, fs::copy_options::overwrite_existing, error);
    if (error)
        return fail("cannot copy the catalogue: " + error.message());
    try {
        SQLite::Database db(result.string(), SQLite::OPEN_READWRITE);
        // The copy is thrown away on any failure, so its rollback journal need not reach the disk.
        db.exec("PRAGMA journal_mode = MEMORY");
        db.exec("BEGIN");
        int status = sqlite3changeset_apply(db.getHandle(), static_cast<int>(delta.changeset.size()),
                                            const_cast<char*>(delta.changeset.data()), isCatalogueTable,
                                            abortOnConflict, nullptr);
        if (status != SQLITE_OK) {
            db.exec("ROLLBACK");
            return fail(std::string("the delta does not fit the catalogue held: ") + sqlite3_errstr(status));
        }
        // heldDigests must describe the held file, because ranges the delta does not touch are
        // taken from it unread. Without them, or when update fails, the whole copy is read
        // instead.
        auto digests = heldDigests && heldDigests->update(db.getHandle(), delta.changeset)
            ? Answer(std::move(*heldDigests))
            : CatalogueDigests::of(db.getHandle());
        // Runs before COMMIT and sees the uncommitted rows, as it uses the same connection. A
        // changeset that applied without conflict is still refused here if the resulting rows
        // differ from those published.
        if (!digests || digests.value().digest() != delta.digest) {
            db.exec("ROLLBACK");
            return fail(digests ? "the catalogue after the delta is not the one published" : digests.error());
        }
        db.exec("COMMIT");
        return digests;
    } catch (const std::exception& exception) {
        return fail(std::string("cannot apply the delta: ") + exception.what());
    }
}

} // namespace wk
