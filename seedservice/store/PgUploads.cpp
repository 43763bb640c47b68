/*
 * Takes uploads in, moderates them and serves the approved ones in pages. A new upload is inserted
 * first, because its pictures are placed with the row's id known, and its filename and picture
 * count are written afterwards; admitUpload puts a lock, a receipt check and the pending limits in
 * front of that. Listing works in two steps: a full list of matching ids is built and kept under a
 * key and a generation, then the rows of one page are read from the database. A changed generation
 * makes the kept lists give way to new ones.
 */
#include "seedservice/core/Limits.hpp"
#include "seedservice/core/Platforms.hpp"
#include "seedservice/store/PgStoreParts.hpp"
#include "seedservice/store/UploadRules.hpp"

// The uploads, with the rules both stores keep in store/UploadRules.
namespace seedservice {
namespace {

// Receipts are compared by the database's clock, so every process agrees on what is recent.
const std::string kNow = "CAST(extract(epoch FROM now()) AS BIGINT)";

// A receipt counts for the device that sent it, up to and including kResendSeconds of age. If that
// were 300 and the time 10000, one received at 9700 would still count, while keepReceipt would
// delete one from 9699.
bool hasReceipt(PgSession& session, const std::string& udid, const std::string& receipt)
{
    return !session
                .exec("SELECT 1 FROM upload_receipts WHERE udid = $1 AND digest = $2 AND received >= " + kNow + " - " +
                          std::to_string(kResendSeconds),
                      udid, receipt)
                .empty();
}

void keepReceipt(PgSession& session, const StoredUpload& record, const std::string& receipt)
{
    // Old receipts go as new ones come, so the table holds only a few minutes of uploads.
    session.exec("DELETE FROM upload_receipts WHERE received < " + kNow + " - " + std::to_string(kResendSeconds));
    session.exec("INSERT INTO upload_receipts(udid, digest, upload_id, received) VALUES($1, $2, $3, " + kNow +
                     ") ON CONFLICT(udid, digest) DO UPDATE SET upload_id = excluded.upload_id,"
                     " received = excluded.received",
                 record.udid, receipt, record.id);
}

// readUpload reads these 14 columns by position, and keptPage finds the generation right behind
// them at index 14. A column added here changes both.
const std::string kUploadColumns = "id, platform, seed, \"user\", directions, filename, header, pictures, votes, "
                                   "stars, version, date, status, udid";

StoredUpload readUpload(const pqxx::row& row)
{
    StoredUpload record;
    record.id = integerOf(row[0]);
    record.platform = textOf(row[1]);
    record.seed = textOf(row[2]);
    record.user = textOf(row[3]);
    record.directions = textOf(row[4]);
    record.filename = textOf(row[5]);
    record.header = textOf(row[6]);
    record.pictures = static_cast<int>(integerOf(row[7]));
    record.votes = static_cast<int>(integerOf(row[8]));
    record.stars = static_cast<int>(integerOf(row[9]));
    record.version = textOf(row[10]);
    record.date = textOf(row[11]);
    record.status = moderationFrom(textOf(row[12]));
    record.udid = textOf(row[13]);
    return record;
}

int64_t uploadGenerationOf(PgSession& session)
{
    return integerOf(session.exec("SELECT SUM(n) FROM upload_generation")[0][0]);
}

// SQLite's LIKE ignores the case of ASCII letters; so does this, by folding both sides the same way.
std::string foldAscii(std::string text)
{
    // Bytes outside A to Z pass unchanged, so letters beyond ASCII keep their case and multibyte
    // UTF-8 text stays whole.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// An upload matches when its directions fit at least one of the words; without words the
// cardinality test lets all directions through. The patterns are folded here and the directions by
// nocase in SQL, and the two must fold alike. Votes and stars are fetched because orderedPlace may
// sort by them.
std::shared_ptr<const std::vector<int64_t>> matchingUploads(PgSession& session, const std::string& platform,
                                                            const UploadFilter& filter)
{
    std::vector<std::string> patterns;
    for (const std::string& word : filter.words)
        patterns.push_back(foldAscii(likePattern(word)));
    pqxx::result rows = session.exec("SELECT id, votes, stars FROM uploads WHERE platform = $1 AND status = 'approved'"
                                     " AND version = ANY($2::text[])"
                                     " AND (cardinality($3::text[]) = 0 OR nocase(directions) LIKE ANY($3::text[]))",
                                     platform, textArray(filter.versions), textArray(patterns));
    std::vector<UploadPlace> places;
    places.reserve(rows.size());
    for (const pqxx::row& row : rows)
        places.push_back(orderedPlace(filter.order, integerOf(row[0]), static_cast<int>(integerOf(row[1])),
                                      static_cast<int>(integerOf(row[2]))));
    return idsInOrder(std::move(places));
}

// The matching is done here by wk::matchSearch and not in SQL, so the approved uploads of the
// platform are all read. A row without a tier is no hit; the others are sorted by idsInOrder,
// which is why the query has no ORDER BY.
std::shared_ptr<const std::vector<int64_t>> searchedUploads(PgSession& session, const std::string& platform,
                                                            const wk::SearchQuery& query)
{
    std::vector<UploadPlace> hits;
    for (const pqxx::row& row : session.exec("SELECT id, seed, header, directions, \"user\" FROM uploads"
                                             " WHERE platform = $1 AND status = 'approved'",
                                             platform)) {
        std::string seed = textOf(row[1]);
        std::string header = textOf(row[2]);
        std::string directions = textOf(row[3]);
        std::string user = textOf(row[4]);
        if (auto tier = wk::matchSearch(query, {seed, header, {directions, user}}))
            hits.push_back(searchPlace(integerOf(row[0]), static_cast<int64_t>(*tier)));
    }
    return idsInOrder(std::move(hits));
}

// The last page may be short: with 25 ids, start 20 and pop 10 give the five at 20 to 24. A start
// past the end or a pop of 0 gives none. start must not be negative, as it becomes an index.
std::vector<int64_t> pageIds(const std::vector<int64_t>& ids, int64_t start, int pop)
{
    std::vector<int64_t> wanted;
    for (int64_t at = start; at < static_cast<int64_t>(ids.size()) && at < start + pop; ++at)
        wanted.push_back(ids[static_cast<std::size_t>(at)]);
    return wanted;
}

// The rows read for a page's ids, in the page's order.
void placeRows(UploadPage& page, const std::vector<int64_t>& wanted, const pqxx::result& rows)
{
    // Rows matched with ANY come in no promised order, so they are first gathered by id and then
    // taken in the order wanted. An id without a row is left out.
    std::unordered_map<int64_t, std::shared_ptr<const ListedUpload>> found;
    for (const pqxx::row& row : rows) {
        // keptPage's LEFT JOIN gives one row with null upload columns when none of the ids exists.
        if (!row[0].is_null())
            found.emplace(integerOf(row[0]), listedUpload(readUpload(row)));
    }
    for (int64_t id : wanted) {
        // The record is moved out of the map, so an id listed twice would get an empty pointer the
        // second time; the lists must hold distinct ids.
        if (auto at = found.find(id); at != found.end())
            page.records.push_back(std::move(at->second));
    }
}

void insertUpload(PgSession& session, StoredUpload& record)
{
    record.id = integerOf(session.exec("INSERT INTO uploads(platform, seed, \"user\", directions, filename, header,"
                                       " pictures, votes, stars, version, date, status, udid)"
                                       " VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13) RETURNING id",
                                       record.platform, record.seed, record.user, record.directions, record.filename,
                                       record.header, record.pictures, record.votes, record.stars, record.version,
                                       record.date, std::string(moderationText(record.status)), record.udid)[0][0]);
}

// Of what a callback may change in the record, the filename and the picture count alone reach the
// database.
void nameUpload(PgSession& session, const StoredUpload& record)
{
    session.exec("UPDATE uploads SET filename = $1, pictures = $2 WHERE id = $3", record.filename, record.pictures,
                 record.id);
}

// insertUpload sets record.id, which placePictures can then use, and nameUpload saves what it
// decided. When placing fails the row is already inserted, so the caller must pass the error on as
// a Failure from its write.
Status storeUpload(PgSession& session, StoredUpload& record, const std::function<Status(StoredUpload&)>& placePictures)
{
    insertUpload(session, record);
    if (auto placed = placePictures(record); !placed)
        return placed;
    nameUpload(session, record);
    return Status::success();
}

// One statement counts the device's pending uploads and those of all devices, so both numbers
// describe the same moment.
PendingUploads pendingOf(PgSession& session, const std::string& udid)
{
    pqxx::result row =
        session.exec("SELECT COUNT(*) FILTER (WHERE udid = $1), COUNT(*) FROM uploads WHERE status = 'pending'", udid);
    return PendingUploads{integerOf(row[0][0]), integerOf(row[0][1])};
}

} // namespace

// Stores the upload with neither the limits nor the receipt of admitUpload.
Result<StoredUpload> PostgresStore::addUpload(StoredUpload draft,
                                              const std::function<Status(StoredUpload&)>& placePictures)
{
    return write<StoredUpload>("add upload", [&](PgSession& session) -> Result<StoredUpload> {
        StoredUpload record = draft;
        if (auto stored = storeUpload(session, record, placePictures); !stored)
            return Failure{stored.error()};
        return record;
    });
}

Result<UploadAdmission> PostgresStore::admitUpload(StoredUpload draft, const PendingUploads& limits,
                                                   const std::string& receipt,
                                                   const std::function<Status(StoredUpload&)>& placePictures)
{
    return write<UploadAdmission>("add upload", [&](PgSession& session) -> Result<UploadAdmission> {
        // Counted and stored while every other admission waits, so uploads arriving together on any
        // process cannot all slip under the limits nor a resend be stored twice.
        session.lock(kUploadLimitLock);
        // Asked before the limits, so a device that is at its limit and sends the same upload
        // again hears Duplicate.
        if (hasReceipt(session, draft.udid, receipt))
            return UploadAdmission{UploadRefusal::Duplicate};
        if (auto refusal = admissionRefusal(pendingOf(session, draft.udid), limits); refusal != UploadRefusal::None)
            return UploadAdmission{refusal};
        UploadAdmission admitted{UploadRefusal::None, std::move(draft)};
        if (auto stored = storeUpload(session, admitted.record, placePictures); !stored)
            return Failure{stored.error()};
        // Comes last because it needs the id of the stored row. A refused upload leaves no
        // receipt, so it can be sent again later.
        keepReceipt(session, admitted.record, receipt);
        return admitted;
    });
}

// Takes no lock, so a false may be outdated at once; admitUpload asks again while holding it.
Result<bool> PostgresStore::recentlyReceived(const std::string& udid, const std::string& receipt)
{
    return read<bool>("read upload receipts", [&](PgSession& session) { return hasReceipt(session, udid, receipt); });
}

// Follows the same order as storeUpload, but the naming callback cannot fail. The records come
// back with their new ids.
Result<std::vector<StoredUpload>> PostgresStore::insertUploads(std::vector<StoredUpload> uploads,
                                                               const std::function<void(StoredUpload&)>& name)
{
    return write<std::vector<StoredUpload>>("insert uploads",
                                            [&](PgSession& session) -> Result<std::vector<StoredUpload>> {
                                                for (StoredUpload& record : uploads) {
                                                    insertUpload(session, record);
                                                    name(record);
                                                    nameUpload(session, record);
                                                }
                                                return std::move(uploads);
                                            });
}

Result<std::optional<StoredUpload>> PostgresStore::upload(int64_t id)
{
    return read<std::optional<StoredUpload>>("read upload", [&](PgSession& session) {
        pqxx::result row = session.exec("SELECT " + kUploadColumns + " FROM uploads WHERE id = $1", id);
        return row.empty() ? std::nullopt : std::optional<StoredUpload>(readUpload(row[0]));
    });
}

Result<PendingUploads> PostgresStore::pendingUploads(const std::string& udid)
{
    return read<PendingUploads>("count pending uploads", [&](PgSession& session) { return pendingOf(session, udid); });
}

Result<std::vector<StoredUpload>> PostgresStore::waitingUploads()
{
    return uploadsByStatus("pending", "ORDER BY id", -1);
}

Result<std::vector<StoredUpload>> PostgresStore::latestApproved(int count)
{
    return uploadsByStatus("approved", "ORDER BY id DESC", count);
}

// The status is bound as a parameter, but order is joined into the SQL as it stands, so it must be
// a fixed clause from the code, as in the two callers above.
Result<std::vector<StoredUpload>> PostgresStore::uploadsByStatus(const char* status, const char* order, int count)
{
    return read<std::vector<StoredUpload>>("read uploads", [&](PgSession& session) {
        // A negative count takes every one, as SQLite's LIMIT does; NULL is PostgreSQL's "no limit".
        pqxx::result rows = session.exec("SELECT " + kUploadColumns + " FROM uploads WHERE status = $1 " + order +
                                             " LIMIT CASE WHEN $2::bigint < 0 THEN NULL ELSE $2::bigint END",
                                         std::string(status), count);
        std::vector<StoredUpload> found;
        for (const pqxx::row& row : rows)
            found.push_back(readUpload(row));
        return found;
    });
}

// An unknown id gives an empty result. A verdict that alters nothing, such as approving an
// approved upload, returns with before equal to after and neither publishes nor writes. In the
// returned change, upload.status still holds the old state; the new one is in after.
Result<std::optional<ModerationChange>> PostgresStore::moderate(
    int64_t id, Verdict verdict, const std::function<Status(const StoredUpload&)>& publishPictures)
{
    using Outcome = std::optional<ModerationChange>;
    return write<Outcome>("moderate upload", [&](PgSession& session) -> Result<Outcome> {
        // Locked until the change commits, so two moderators at once cannot both act on the old state.
        pqxx::result row = session.exec("SELECT " + kUploadColumns + " FROM uploads WHERE id = $1 FOR UPDATE", id);
        if (row.empty())
            return Outcome{};
        ModerationChange change;
        change.upload = readUpload(row[0]);
        change.before = change.upload.status;
        change.after = afterVerdict(change.before, verdict);
        if (change.after == change.before)
            return Outcome{change};
        // Pictures are published before the status is written, so a failure here returns without
        // marking the upload as approved.
        if (change.after == Moderation::Approved && publishPictures) {
            if (auto published = publishPictures(change.upload); !published)
                return Failure{published.error()};
        }
        session.exec("UPDATE uploads SET status = $1 WHERE id = $2", std::string(moderationText(change.after)), id);
        return Outcome{change};
    });
}

Result<int64_t> PostgresStore::uploadGeneration()
{
    return read<int64_t>("read upload generation", [](PgSession& session) { return uploadGenerationOf(session); });
}

Result<UploadPage> PostgresStore::approvedUploads(const std::string& platform, const UploadFilter& filter,
                                                  int64_t start, int pop)
{
    if (!platformKey(platform))
        return Failure{"unknown platform"};
    if (filter.versions.empty())
        return UploadPage{};
    // The key must cover everything matchingUploads depends on, or two filters would share one
    // list. start and pop stay out of it, so the pages of one listing share theirs.
    return pageOf("read uploads", filterKey(platform, filter), start, pop,
                  [&](PgSession& session) { return matchingUploads(session, platform, filter); });
}

Result<UploadPage> PostgresStore::searchUploads(const std::string& platform, const wk::SearchQuery& query,
                                                int64_t start, int pop)
{
    if (!platformKey(platform))
        return Failure{"unknown platform"};
    // An empty query gives an empty page with a total of 0, not the whole platform.
    if (query.isEmpty())
        return UploadPage{};
    // Search lists lie in the same m_uploadLists as the filtered ones, so a searchKey must never
    // equal a filterKey.
    return pageOf("search uploads", searchKey(platform, query), start, pop,
                  [&](PgSession& session) { return searchedUploads(session, platform, query); });
}

Result<UploadPage> PostgresStore::pageOf(const char* what, const std::string& key, int64_t start, int pop,
                                         const UploadMatch& match)
{
    if (currentPgScope().store != this) {
        // Most pages come from a kept list, and then need no transaction: the page's rows and the
        // generation come in one statement, which sees one snapshot, and a generation other than the
        // list's sends the page the long way below.
        auto generation = uploadGeneration();
        if (!generation)
            return Failure{generation.error()};
        if (auto ids = m_uploadLists.find(key, generation.value())) {
            auto page = read<std::optional<UploadPage>>(
                what, [&](PgSession& session) { return keptPage(session, *ids, generation.value(), start, pop); });
            if (!page)
                return Failure{page.error()};
            // An empty value means the generation moved after it was read above; control then
            // falls through to readSnapshot.
            if (page.value())
                return std::move(*page.value());
        }
    }
    return readSnapshot<UploadPage>(
        what, [&](PgSession& session) { return pageIn(session, key, start, pop, [&] { return match(session); }); });
}

// Builds the page from a list found earlier, or returns nothing when the list is out of date. A
// page without ids needs no query and still reports the list's total.
std::optional<UploadPage> PostgresStore::keptPage(PgSession& session, const std::vector<int64_t>& ids,
                                                  int64_t generation, int64_t start, int pop)
{
    UploadPage page;
    page.total = static_cast<int64_t>(ids.size());
    std::vector<int64_t> wanted = pageIds(ids, start, pop);
    if (wanted.empty())
        return page;
    // The generation stands on the left of the join, so a row with it comes back even when none of
    // the wanted uploads exists any more. It is repeated on each row, so the first is enough to
    // compare.
    pqxx::result rows = session.exec("SELECT " + kUploadColumns +
                                         ", g.n FROM (SELECT SUM(n) AS n FROM upload_generation) g"
                                         " LEFT JOIN uploads ON uploads.id = ANY($1::bigint[])",
                                     integerArray(wanted));
    if (rows.empty() || integerOf(rows[0][14]) != generation)
        return std::nullopt;
    placeRows(page, wanted, rows);
    return page;
}

// match runs only when no list is kept for this key and generation. It has to read through the
// same session as the generation, or a list could be filed under a generation it does not belong
// to.
UploadPage PostgresStore::pageIn(PgSession& session, const std::string& key, int64_t start, int pop,
                                 const std::function<std::shared_ptr<const std::vector<int64_t>>()>& match)
{
    // The generation, the list and the rows of the page, all from the caller's one snapshot; the
    // generation is the database's, so a list kept here is never older than a change on another process.
    int64_t current = uploadGenerationOf(session);
    auto ids = m_uploadLists.find(key, current);
    if (!ids) {
        // Those asking for the list at the same generation see the same uploads, so one reads them for all.
        ids = m_uploadListBuilds.once(key, current, [&] {
            auto built = match();
            // The last argument is the size of the ids in bytes: 1000 ids count as 8000.
            m_uploadLists.keep(key, current, built, built->size() * sizeof(int64_t));
            return built;
        });
    }
    UploadPage page;
    page.total = static_cast<int64_t>(ids->size());
    std::vector<int64_t> wanted = pageIds(*ids, start, pop);
    // A start past the end still reports the full total, with no records.
    if (wanted.empty())
        return page;
    placeRows(
        page, wanted,
        session.exec("SELECT " + kUploadColumns + " FROM uploads WHERE id = ANY($1::bigint[])", integerArray(wanted)));
    return page;
}

} // namespace seedservice
