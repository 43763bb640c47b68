/*
 * Stores uploads in SQLite, moves them through moderation and serves pages of them from ordered id
 * lists kept in memory. Additions and verdicts run inside write callbacks, so a check and the
 * change that rests on it go together. For a page, a recipe says how to build a list, place an
 * entry and read one upload's facts; pageOf compares the list's generation with the database's and
 * lets bringUpToDate replay logged changes or rebuild. Rows are then read from the same snapshot
 * as the generation, unless keptUploads already holds them.
 */
#include "seedservice/core/Limits.hpp"
#include "seedservice/core/Platforms.hpp"
#include "seedservice/store/KeptUploadLists.hpp"
#include "seedservice/store/KeptUploads.hpp"
#include "seedservice/store/StoreParts.hpp"
#include "seedservice/store/UploadRules.hpp"

#include <unordered_set>

namespace seedservice {
namespace {

// Receipts are compared by the store's own clock, so every process agrees on what is recent.
constexpr const char* kNow = "CAST(strftime('%s', 'now') AS INTEGER)";

// The window includes its far edge, received >= now - kResendSeconds, and keepReceipt deletes with
// < on the same value, so a receipt that still counts here is not expired there.
bool hasReceipt(Connection& connection, const std::string& udid, const std::string& receipt)
{
    auto query = connection.prepared(std::string("SELECT 1 FROM upload_receipts WHERE udid = ? AND digest = ?"
                                                 " AND received >= ") +
                                     kNow + " - " + std::to_string(kResendSeconds));
    query->bind(1, udid);
    query->bind(2, receipt);
    return query->executeStep();
}

void keepReceipt(Connection& connection, const StoredUpload& record, const std::string& receipt)
{
    // Old receipts go as new ones come, so the table holds only a few minutes of uploads.
    auto expire = connection.prepared(std::string("DELETE FROM upload_receipts WHERE received < ") + kNow + " - " +
                                      std::to_string(kResendSeconds));
    expire->exec();
    // A receipt already stored under the same key is replaced rather than refused, which renews
    // its time and points it at the newer upload.
    auto keep = connection.prepared(
        std::string("INSERT OR REPLACE INTO upload_receipts(udid, digest, upload_id, received) VALUES(?, ?, ?, ") +
        kNow + ")");
    keep->bind(1, record.udid);
    keep->bind(2, receipt);
    keep->bind(3, record.id);
    keep->exec();
}

// readUpload reads these columns by position, so a column added, removed or moved here must change
// there too.
constexpr const char* kUploadColumns =
    "id, platform, seed, user, directions, filename, header, pictures, votes, stars, version, date, status, udid";

StoredUpload readUpload(SQLite::Statement& row)
{
    StoredUpload record;
    record.id = row.getColumn(0).getInt64();
    record.platform = row.getColumn(1).getString();
    record.seed = row.getColumn(2).getString();
    record.user = row.getColumn(3).getString();
    record.directions = row.getColumn(4).getString();
    record.filename = row.getColumn(5).getString();
    record.header = row.getColumn(6).getString();
    record.pictures = row.getColumn(7).getInt();
    record.votes = row.getColumn(8).getInt();
    record.stars = row.getColumn(9).getInt();
    record.version = row.getColumn(10).getString();
    record.date = row.getColumn(11).getString();
    record.status = moderationFrom(row.getColumn(12).getString());
    record.udid = row.getColumn(13).getString();
    return record;
}

// Holds a read transaction open on a reader connection, so several queries see one snapshot; one the
// connection already holds does as well.
class ReadTransaction {
public:
    // When the connection already holds a snapshot, neither BEGIN nor COMMIT is issued: SQLite
    // does not nest transactions, and the end of the snapshot belongs to whoever opened it.
    explicit ReadTransaction(Connection& connection)
        : m_connection(connection)
        , m_own(!connection.holdsSnapshot())
    {
        if (m_own)
            m_connection.prepared("BEGIN")->exec();
    }
    ~ReadTransaction()
    {
        if (!m_own)
            return;
        // A destructor must not let an exception out, least of all while another one is unwinding
        // the stack.
        try {
            m_connection.prepared("COMMIT")->exec();
        } catch (const std::exception&) {
            // A read transaction has nothing to lose; the connection is left as SQLite left it.
        }
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Connection& m_connection;
    bool m_own;
};

int64_t uploadGenerationOf(Connection& connection)
{
    auto generation = connection.prepared("SELECT n FROM upload_generation");
    // A table without a row counts as generation 0, which is still above the -1 that marks a list
    // not built yet.
    return generation->executeStep() ? generation->getColumn(0).getInt64() : 0;
}

// The filter's own conditions, apart from the status, as SQL with one ? per value, in bindFilter's order.
std::string filterCondition(const UploadFilter& filter)
{
    // Two versions and one word give platform = ? AND version IN (?,?) AND (directions LIKE ?
    // ESCAPE '\'). The words stand in brackets because AND binds tighter than OR; without them a
    // second word would match uploads of other platforms and versions.
    std::string condition = "platform = ? AND version IN (";
    for (std::size_t i = 0; i < filter.versions.size(); ++i)
        condition += i == 0 ? "?" : ",?";
    condition += ")";
    if (!filter.words.empty()) {
        condition += " AND (";
        for (std::size_t i = 0; i < filter.words.size(); ++i)
            condition += i == 0 ? "directions LIKE ? ESCAPE '\\'" : " OR directions LIKE ? ESCAPE '\\'";
        condition += ")";
    }
    return condition;
}

// Binds platform, versions and words in the order their marks stand in filterCondition. index is
// left one past the last value, so the caller can bind its own next: with two versions and one
// word, the following value is number 5.
void bindFilter(SQLite::Statement& query, int& index, const std::string& platform, const UploadFilter& filter)
{
    query.bind(index++, platform);
    for (const std::string& version : filter.versions)
        query.bind(index++, version);
    for (const std::string& word : filter.words)
        query.bind(index++, likePattern(word));
}

// The approved uploads of the platform the filter matches.
UploadListRecipe filterRecipe(const std::string& platform, const UploadFilter& filter)
{
    UploadListRecipe recipe;
    // build and catchUp both place entries through this one function. If they placed them
    // differently, catchUp would look for an entry where build had not put it.
    recipe.place = [order = filter.order](int64_t id, const UploadFacts& facts) {
        return orderedPlace(order, id, facts.votes, facts.stars);
    };
    // The lambdas hold copies of the platform, filter and place function, since they are called
    // after this function has returned.
    recipe.build = [=, place = recipe.place](Connection& connection) {
        auto query = connection.prepared("SELECT id, votes, stars FROM uploads WHERE status = 'approved' AND " +
                                         filterCondition(filter));
        int index = 1;
        bindFilter(*query, index, platform, filter);
        std::vector<UploadPlace> places;
        while (query->executeStep()) {
            // The WHERE clause has already settled that the upload matches and is approved, so
            // both flags are simply true.
            UploadFacts facts{true, true, query->getColumn(1).getInt(), query->getColumn(2).getInt()};
            places.push_back(place(query->getColumn(0).getInt64(), facts));
        }
        return places;
    };
    recipe.facts = [=](Connection& connection, int64_t id) -> std::optional<UploadFacts> {
        // Here the condition is a selected column rather than a WHERE clause. A row that exists
        // but does not match therefore still comes back, and no row means that the upload is gone.
        // The marks of the condition come before the one for the id, so they are bound first.
        auto query = connection.prepared("SELECT status = 'approved', votes, stars, " + filterCondition(filter) +
                                         " FROM uploads WHERE id = ?");
        int index = 1;
        bindFilter(*query, index, platform, filter);
        query->bind(index, id);
        if (!query->executeStep())
            return std::nullopt;
        return UploadFacts{query->getColumn(3).getInt() != 0, query->getColumn(0).getInt() != 0,
                           query->getColumn(1).getInt(), query->getColumn(2).getInt()};
    };
    return recipe;
}

// The approved uploads of the platform, of any version, that the typed search matches: best first, then
// newest. The text is only ever compared, never part of a statement.
UploadListRecipe searchRecipe(const std::string& platform, const wk::SearchQuery& search)
{
    // factsOf reads these columns by position, and build takes the id from column 0.
    constexpr const char* kColumns = "id, seed, header, directions, user, status = 'approved', platform, votes, stars";
    auto factsOf = [=](SQLite::Statement& row) {
        std::string seed = row.getColumn(1).getString();
        std::string header = row.getColumn(2).getString();
        std::string directions = row.getColumn(3).getString();
        std::string user = row.getColumn(4).getString();
        // The platform is compared here because the facts query selects by id alone and may meet
        // an upload of another platform. Such an upload gets no tier and so does not match.
        auto tier = row.getColumn(6).getString() == platform
            ? wk::matchSearch(search, {seed, header, {directions, user}})
            : std::nullopt;
        return UploadFacts{tier.has_value(), row.getColumn(5).getInt() != 0, row.getColumn(7).getInt(),
                           row.getColumn(8).getInt(), tier ? static_cast<int64_t>(*tier) : 0};
    };
    UploadListRecipe recipe;
    // Votes and stars play no part in a search place, so a changed rating leaves a hit where it
    // was.
    recipe.place = [](int64_t id, const UploadFacts& facts) { return searchPlace(id, facts.tier); };
    recipe.build = [=, place = recipe.place](Connection& connection) {
        auto rows = connection.prepared(std::string("SELECT ") + kColumns +
                                        " FROM uploads WHERE platform = ? AND status = 'approved'");
        rows->bind(1, platform);
        std::vector<UploadPlace> places;
        // The search is matched in code, row by row, so a build costs a pass over the approved
        // uploads of the platform. This is why catching up from the log is tried first.
        while (rows->executeStep()) {
            UploadFacts facts = factsOf(*rows);
            if (facts.matches)
                places.push_back(place(rows->getColumn(0).getInt64(), facts));
        }
        return places;
    };
    recipe.facts = [=](Connection& connection, int64_t id) -> std::optional<UploadFacts> {
        auto row = connection.prepared(std::string("SELECT ") + kColumns + " FROM uploads WHERE id = ?");
        row->bind(1, id);
        if (!row->executeStep())
            return std::nullopt;
        return factsOf(*row);
    };
    return recipe;
}

// An upload changed since some generation, as it stood before the first of those changes.
struct ChangedUpload {
    // The votes and stars are the old ones, because they decide where the entry still stands in a
    // list that has not caught up.
    int64_t id = 0;
    bool wasListed = false;
    int votes = 0;
    int stars = 0;
};

// The uploads changed after generation from up to current, each once; none when the log no longer holds
// every change between them.
std::optional<std::vector<ChangedUpload>> changesBetween(Connection& connection, int64_t from, int64_t current)
{
    // Ordering by generation makes the first row seen for an id the one with its oldest values. If
    // upload 7 changed at generations 5 and 8 and the list stands at 4, the values logged at 5 are
    // the ones its place was computed from.
    auto log = connection.prepared("SELECT upload_id, was_listed, old_votes, old_stars FROM upload_changes"
                                   " WHERE generation > ? AND generation <= ? ORDER BY generation");
    log->bind(1, from);
    log->bind(2, current);
    std::vector<ChangedUpload> changed;
    std::unordered_set<int64_t> seen;
    int64_t logged = 0;
    while (log->executeStep()) {
        ++logged;
        int64_t id = log->getColumn(0).getInt64();
        if (seen.insert(id).second)
            changed.push_back(
                {id, log->getColumn(1).getInt() != 0, log->getColumn(2).getInt(), log->getColumn(3).getInt()});
    }
    // This counts on one logged row per generation: going from 10 to 13 takes three rows. With
    // fewer, some change is unknown and the caller must start afresh. Rows are counted before
    // repeated ids are dropped, so an upload that changed twice does not look like a gap.
    if (logged != current - from)
        return std::nullopt;
    return changed;
}

// Brings a list from its generation to current with the changes logged since; false when the log no
// longer holds them all.
bool catchUp(Connection& connection, UploadList& list, int64_t from, int64_t current, const UploadListRecipe& recipe)
{
    auto changed = changesBetween(connection, from, current);
    // Checked before the list is touched, so a false answer leaves it as it was.
    if (!changed)
        return false;
    for (const ChangedUpload& before : *changed) {
        int64_t id = before.id;
        auto facts = recipe.facts(connection, id);
        // With the row gone there are no facts to compute a place from, so the list is searched by
        // id. If the id is not in this list, nothing changes.
        if (before.wasListed && !facts) {
            list.removeId(id);
        } else if (before.wasListed && facts->matches) {
            // The old place is the present facts with the logged votes and stars put back. An
            // upload that went from 2 votes to 3 is removed at its place for 2 and inserted below
            // at its place for 3. If nothing stands at the computed place, the slower search by id
            // takes over.
            UploadFacts old = *facts;
            old.votes = before.votes;
            old.stars = before.stars;
            if (!list.remove(recipe.place(id, old)))
                list.removeId(id);
        }
        // The present facts alone decide on insertion, so a newly approved upload enters here, a
        // withdrawn one stays out and one with new votes returns at its new place.
        if (facts && facts->matches && facts->approved)
            list.insert(recipe.place(id, *facts));
    }
    return true;
}

// Brings the kept uploads to current, forgetting those changed since their generation.
void forgetChanged(Connection& connection, KeptUploads& kept, int64_t current)
{
    int64_t from = kept.generation();
    // Another reader may have advanced the kept uploads as far or further already; they are never
    // taken back to an older generation.
    if (from >= current)
        return;
    auto changed = from < 0 ? std::nullopt : changesBetween(connection, from, current);
    std::vector<int64_t> ids;
    if (changed) {
        for (const ChangedUpload& upload : *changed)
            ids.push_back(upload.id);
    }
    // A null pointer stands for changes that are not known, either because there was no generation
    // to start from or because the log has gaps. That is different from an empty list, which says
    // that nothing changed.
    kept.advance(current, changed ? &ids : nullptr);
}

// Inserts the record, which takes its id; the filename and picture count are set afterwards.
void insertUpload(Connection& connection, StoredUpload& record)
{
    auto insert = connection.prepared("INSERT INTO uploads(platform, seed, user, directions, filename, header,"
                                      " pictures, votes, stars, version, date, status, udid)"
                                      " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
    insert->bind(1, record.platform);
    insert->bind(2, record.seed);
    insert->bind(3, record.user);
    insert->bind(4, record.directions);
    insert->bind(5, record.filename);
    insert->bind(6, record.header);
    insert->bind(7, record.pictures);
    insert->bind(8, record.votes);
    insert->bind(9, record.stars);
    insert->bind(10, record.version);
    insert->bind(11, record.date);
    // moderationText gives a string_view, so a std::string is made of it for the bind.
    insert->bind(12, std::string(moderationText(record.status)));
    insert->bind(13, record.udid);
    insert->exec();
    // The row id belongs to the connection's latest insert, so it has to be read before anything
    // else is inserted on this connection.
    record.id = connection.db().getLastInsertRowid();
}

// Writes just the two values that depend on the id. Any other field a callback changes in the
// record shows in the returned record but not in the table.
void nameUpload(Connection& connection, const StoredUpload& record)
{
    auto name = connection.prepared("UPDATE uploads SET filename = ?, pictures = ? WHERE id = ?");
    name->bind(1, record.filename);
    name->bind(2, record.pictures);
    name->bind(3, record.id);
    name->exec();
}

Status storeUpload(Connection& connection, StoredUpload& record,
                   const std::function<Status(StoredUpload&)>& placePictures)
{
    // The row goes in first because placePictures needs the id it gets. What the callback sets in
    // filename and pictures is written by the second statement, and a failure from it returns
    // before that.
    insertUpload(connection, record);
    if (auto placed = placePictures(record); !placed)
        return placed;
    nameUpload(connection, record);
    return Status::success();
}

} // namespace

// These texts are what the status column holds. The queries here spell 'approved' and 'pending'
// out themselves, and moderationFrom reads the texts back through this function, so a changed text
// has to change in the queries and in stored rows as well.
std::string_view moderationText(Moderation status)
{
    switch (status) {
    case Moderation::Approved: return "approved";
    case Moderation::Rejected: return "rejected";
    case Moderation::Withdrawn: return "withdrawn";
    case Moderation::Pending: break;
    }
    return "pending";
}

// Adds the upload without the receipt and limit checks that admitUpload makes.
Result<StoredUpload> SqliteStore::addUpload(StoredUpload draft,
                                            const std::function<Status(StoredUpload&)>& placePictures)
{
    return write<StoredUpload>("add upload", [&](Connection& connection) -> Result<StoredUpload> {
        StoredUpload record = draft;
        if (auto stored = storeUpload(connection, record, placePictures); !stored)
            return Failure{stored.error()};
        return record;
    });
}

Result<UploadAdmission> SqliteStore::admitUpload(StoredUpload draft, const PendingUploads& limits,
                                                 const std::string& receipt,
                                                 const std::function<Status(StoredUpload&)>& placePictures)
{
    return write<UploadAdmission>("add upload", [&](Connection& connection) -> Result<UploadAdmission> {
        // The receipt is looked up before the limits, so an upload sent twice is reported as a
        // duplicate even when the first copy has used up the device's last place.
        if (hasReceipt(connection, draft.udid, receipt))
            return UploadAdmission{UploadRefusal::Duplicate};
        // udid = ? is 1 or 0 in each row, so its sum counts this device's uploads. Over no rows
        // SUM gives NULL, which COALESCE turns into 0.
        auto waiting = connection.prepared("SELECT COUNT(*), COALESCE(SUM(udid = ?), 0) FROM uploads"
                                           " WHERE status = 'pending'");
        waiting->bind(1, draft.udid);
        waiting->executeStep();
        // The device's count comes first in PendingUploads but second in the query: five waiting,
        // two of them from this device, gives {2, 5}.
        PendingUploads pending{waiting->getColumn(1).getInt64(), waiting->getColumn(0).getInt64()};
        if (auto refusal = admissionRefusal(pending, limits); refusal != UploadRefusal::None)
            return UploadAdmission{refusal};
        UploadAdmission admitted{UploadRefusal::None, std::move(draft)};
        if (auto stored = storeUpload(connection, admitted.record, placePictures); !stored)
            return Failure{stored.error()};
        // Kept last, so an upload that was refused or failed leaves no receipt, and sending it
        // again is not taken for a duplicate.
        keepReceipt(connection, admitted.record, receipt);
        return admitted;
    });
}

// An early look without writing. admitUpload asks again inside its own write, since a receipt may
// arrive between the two calls.
Result<bool> SqliteStore::recentlyReceived(const std::string& udid, const std::string& receipt)
{
    return read<bool>("read upload receipts",
                      [&](Connection& connection) { return hasReceipt(connection, udid, receipt); });
}

Result<std::vector<StoredUpload>> SqliteStore::insertUploads(std::vector<StoredUpload> uploads,
                                                             const std::function<void(StoredUpload&)>& name)
{
    return write<std::vector<StoredUpload>>("insert uploads",
                                            [&](Connection& connection) -> Result<std::vector<StoredUpload>> {
                                                for (StoredUpload& record : uploads) {
                                                    insertUpload(connection, record);
                                                    // name runs between the two statements because it
                                                    // needs the new id, and what it sets is written
                                                    // right after.
                                                    name(record);
                                                    nameUpload(connection, record);
                                                }
                                                return std::move(uploads);
                                            });
}

Result<std::optional<StoredUpload>> SqliteStore::upload(int64_t id)
{
    return read<std::optional<StoredUpload>>("read upload", [&](Connection& connection) {
        auto query = connection.prepared(std::string("SELECT ") + kUploadColumns + " FROM uploads WHERE id = ?");
        query->bind(1, id);
        // An id without a row is a success with an empty optional, not a failure.
        return query->executeStep() ? std::optional<StoredUpload>(readUpload(*query)) : std::nullopt;
    });
}

Result<PendingUploads> SqliteStore::pendingUploads(const std::string& udid)
{
    return read<PendingUploads>("count pending uploads", [&](Connection& connection) {
        // The same count as in admitUpload, but it may be out of date once returned, so the
        // binding check is the one made there.
        auto query = connection.prepared("SELECT COUNT(*), COALESCE(SUM(udid = ?), 0) FROM uploads"
                                         " WHERE status = 'pending'");
        query->bind(1, udid);
        query->executeStep();
        return PendingUploads{query->getColumn(1).getInt64(), query->getColumn(0).getInt64()};
    });
}

Result<std::vector<StoredUpload>> SqliteStore::waitingUploads()
{
    // A negative LIMIT means no limit in SQLite, so -1 asks for the whole queue, oldest first.
    return uploadsByStatus("pending", "ORDER BY id", -1);
}

Result<std::vector<StoredUpload>> SqliteStore::latestApproved(int count)
{
    return uploadsByStatus("approved", "ORDER BY id DESC", count);
}

Result<std::vector<StoredUpload>> SqliteStore::uploadsByStatus(const char* status, const char* order, int count)
{
    return read<std::vector<StoredUpload>>("read uploads", [&](Connection& connection) {
        // order is pasted into the statement as it stands, so it must stay a fixed clause from the
        // code; status and count are bound as values.
        auto query = connection.prepared(std::string("SELECT ") + kUploadColumns + " FROM uploads WHERE status = ? " +
                                         order + " LIMIT ?");
        query->bind(1, status);
        query->bind(2, count);
        std::vector<StoredUpload> found;
        while (query->executeStep())
            found.push_back(readUpload(*query));
        return found;
    });
}

// An empty optional means there is no such upload. A change whose before and after are equal means
// the verdict moved nothing. In a real change, the upload inside still carries the status it had
// before.
Result<std::optional<ModerationChange>> SqliteStore::moderate(
    int64_t id, Verdict verdict, const std::function<Status(const StoredUpload&)>& publishPictures)
{
    using Outcome = std::optional<ModerationChange>;
    return write<Outcome>("moderate upload", [&](Connection& connection) -> Result<Outcome> {
        // Read and changed in one transaction, so two moderators at once cannot both act on the old state.
        auto query = connection.prepared(std::string("SELECT ") + kUploadColumns + " FROM uploads WHERE id = ?");
        query->bind(1, id);
        if (!query->executeStep())
            return Outcome{};
        ModerationChange change;
        change.upload = readUpload(*query);
        change.before = change.upload.status;
        change.after = afterVerdict(change.before, verdict);
        // Returns before any picture is published or row updated, so repeating a verdict has no
        // further effect.
        if (change.after == change.before)
            return Outcome{change};
        // By the table in afterVerdict, a change to approved can come from pending alone. The
        // pictures are published before the status is updated, so when publishing fails the UPDATE
        // is not reached. An empty function skips the step.
        if (change.after == Moderation::Approved && publishPictures) {
            if (auto published = publishPictures(change.upload); !published)
                return Failure{published.error()};
        }
        auto update = connection.prepared("UPDATE uploads SET status = ? WHERE id = ?");
        update->bind(1, std::string(moderationText(change.after)));
        update->bind(2, id);
        update->exec();
        return Outcome{change};
    });
}

Result<int64_t> SqliteStore::uploadGeneration()
{
    return read<int64_t>("read upload generation",
                         [](Connection& connection) { return uploadGenerationOf(connection); });
}

Result<UploadPage> SqliteStore::approvedUploads(const std::string& platform, const UploadFilter& filter, int64_t start,
                                                int pop)
{
    // Taken before the lease, which may carry on a snapshot held since: a list read after it is current at it.
    std::optional<uint64_t> stamp = m_parts->commits.stamp();
    return read<UploadPage>("read uploads", [&](Connection& connection) -> Result<UploadPage> {
        if (!platformKey(platform))
            return Failure{"unknown platform"};
        // Without versions the filter can match nothing, so no list is built or kept for it.
        if (filter.versions.empty())
            return UploadPage{};
        return pageOf(connection, filterKey(platform, filter), start, pop, filterRecipe(platform, filter), stamp);
    });
}

Result<UploadPage> SqliteStore::searchUploads(const std::string& platform, const wk::SearchQuery& query, int64_t start,
                                              int pop)
{
    // Taken ahead of the read for the same reason as in approvedUploads: a stamp taken afterwards
    // could cover a commit that the snapshot does not contain.
    std::optional<uint64_t> stamp = m_parts->commits.stamp();
    return read<UploadPage>("search uploads", [&](Connection& connection) -> Result<UploadPage> {
        if (!platformKey(platform))
            return Failure{"unknown platform"};
        // An empty search gives an empty page with a total of 0, not the whole platform.
        if (query.isEmpty())
            return UploadPage{};
        return pageOf(connection, searchKey(platform, query), start, pop, searchRecipe(platform, query), stamp);
    });
}

// Answers from memory without a query, when the list is known to be current by either the commit
// stamp or the generation. An empty result means that the page could not be made this way.
std::optional<std::string> SqliteStore::keptUploadPageJson(const std::string& key, int64_t start, int pop,
                                                           std::optional<uint64_t> stamp,
                                                           std::optional<int64_t> generation)
{
    struct Slice {
        std::vector<int64_t> ids;
        int64_t generation = 0;
        int64_t total = 0;
    };
    auto slice = m_parts->uploadLists.read(key, [&](KeptUploadList& kept) -> std::optional<Slice> {
        // A shared lock is enough even though currentAt is written below, because that field is
        // atomic and the list itself is only read.
        std::shared_lock lock(kept.mutex);
        // Relaxed order will do, since the mutex guards the list and its generation and currentAt
        // is merely compared as a number.
        bool atStamp = stamp && kept.currentAt.load(std::memory_order_relaxed) == *stamp;
        if (!atStamp && !(generation && kept.generation == *generation))
            return std::nullopt;
        // Written only when it moves: a store on every page would bounce the list between the loops' cores.
        if (stamp && !atStamp)
            kept.currentAt.store(*stamp, std::memory_order_relaxed);
        // The ids are copied out, so the list's lock is released before the JSON is put together.
        // The generation goes along to say which state of the records they belong to.
        return Slice{kept.list.slice(start, pop), kept.generation, kept.list.size()};
    });
    if (!slice)
        return std::nullopt;
    return m_parts->keptUploads.pageJson(slice->ids, slice->generation, slice->total);
}

// Each turn of the loop opens a snapshot, reads its generation and brings the shared list to
// exactly that generation before slicing it. A list behind the snapshot is brought forward; a list
// ahead of it cannot be taken back, so the snapshot is given up and the turn repeated.
UploadPage SqliteStore::pageOf(Connection& connection, const std::string& key, int64_t start, int pop,
                               const UploadListRecipe& recipe, std::optional<uint64_t> stamp)
{
    auto kept = m_parts->uploadLists.of(key);
    for (;;) {
        // The generation, the list and the rows of the page, all from one snapshot of the file.
        ReadTransaction snapshot(connection);
        // A plain BEGIN in SQLite takes no snapshot until the first read. In a transaction opened
        // here this query is that read, so it fixes the state that the later ones see.
        int64_t current = uploadGenerationOf(connection);
        std::shared_lock read(kept->mutex);
        // A shared lock cannot be turned into an exclusive one, so it is released around the
        // update. Meanwhile another reader may have moved the list or reset it to -1 after a
        // failure, which is why the generation is tested again in a loop.
        while (kept->generation < current) {
            read.unlock();
            bringUpToDate(connection, key, *kept, current, recipe);
            read.lock();
        }
        // Another reader brought the list past this snapshot: a newer snapshot catches up with it.
        if (kept->generation > current) {
            read.unlock();
            connection.holdSnapshotAt(std::nullopt);
            continue;
        }
        // The stamp was taken before the snapshot, so a list at the snapshot's generation holds
        // everything committed up to the stamp. keptUploadPageJson can then accept the list by
        // stamp alone.
        if (stamp)
            kept->currentAt.store(*stamp, std::memory_order_relaxed);
        UploadPage page;
        // Total and ids are copied under one lock, so they agree with each other. The rows are
        // read after its release, still from the same snapshot, so slow reads do not hold up a
        // writer.
        page.total = kept->list.size();
        std::vector<int64_t> ids = kept->list.slice(start, pop);
        read.unlock();
        // Comes before find, so that records changed since the kept generation are forgotten
        // rather than shown in this page.
        forgetChanged(connection, m_parts->keptUploads, current);
        auto row = connection.prepared(std::string("SELECT ") + kUploadColumns + " FROM uploads WHERE id = ?");
        page.records = m_parts->keptUploads.find(ids, current);
        // find answers position by position, with null where a record is not kept. Filling the
        // gaps in place preserves the order of the list.
        for (std::size_t at = 0; at < ids.size(); ++at) {
            if (page.records[at])
                continue;
            // One statement serves all the missing rows, and SQLite wants it reset before new
            // values are bound.
            row->reset();
            row->bind(1, ids[at]);
            if (row->executeStep()) {
                page.records[at] = listedUpload(readUpload(*row));
                m_parts->keptUploads.keep(current, page.records[at]);
            }
        }
        // An id whose row is gone is left out.
        std::erase(page.records, nullptr);
        return page;
    }
}

void SqliteStore::bringUpToDate(Connection& connection, const std::string& key, KeptUploadList& kept, int64_t current,
                                const UploadListRecipe& recipe)
{
    std::unique_lock lock(kept.mutex);
    // Several readers may have waited for this lock with the same stale list. The first does the
    // work and the others find it done.
    if (kept.generation >= current)
        return;
    try {
        // A negative generation means there is no list to build on, and then the log is not
        // consulted. If catchUp finds a gap in the log, the list is built anew from the same
        // snapshot.
        if (kept.generation < 0 || !catchUp(connection, kept.list, kept.generation, current, recipe))
            kept.list = UploadList(recipe.build(connection));
    } catch (...) {
        // Half brought up to date is no list to keep: the next reader makes it anew.
        kept.generation = -1;
        kept.list = UploadList();
        throw;
    }
    // Set once the list is complete, and under the exclusive lock, so no reader sees the new
    // generation with old entries.
    kept.generation = current;
    m_parts->uploadLists.resized(key, static_cast<std::size_t>(kept.list.size()));
}

} // namespace seedservice
