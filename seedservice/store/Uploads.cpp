#include "seedservice/core/Limits.hpp"
#include "seedservice/core/Platforms.hpp"
#include "seedservice/store/StoreParts.hpp"
#include "seedservice/store/UploadRules.hpp"

namespace seedservice {
namespace {

// Receipts are compared by the store's own clock, so every process agrees on what is recent.
constexpr const char* kNow = "CAST(strftime('%s', 'now') AS INTEGER)";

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
    auto keep = connection.prepared(
        std::string("INSERT OR REPLACE INTO upload_receipts(udid, digest, upload_id, received) VALUES(?, ?, ?, ") +
        kNow + ")");
    keep->bind(1, record.udid);
    keep->bind(2, receipt);
    keep->bind(3, record.id);
    keep->exec();
}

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

// Holds a read transaction open on a reader connection, so several queries see one snapshot.
class ReadTransaction {
public:
    explicit ReadTransaction(Connection& connection)
        : m_connection(connection)
    {
        m_connection.prepared("BEGIN")->exec();
    }
    ~ReadTransaction()
    {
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
};

int64_t uploadGenerationOf(Connection& connection)
{
    auto generation = connection.prepared("SELECT n FROM upload_generation");
    return generation->executeStep() ? generation->getColumn(0).getInt64() : 0;
}

// Every approved upload of the platform the filter matches, in its order.
std::shared_ptr<const std::vector<int64_t>> matchingUploads(Connection& connection, const std::string& platform,
                                                            const UploadFilter& filter)
{
    std::string where = " WHERE platform = ? AND status = 'approved' AND version IN (";
    for (std::size_t i = 0; i < filter.versions.size(); ++i)
        where += i == 0 ? "?" : ",?";
    where += ")";
    if (!filter.words.empty()) {
        where += " AND (";
        for (std::size_t i = 0; i < filter.words.size(); ++i)
            where += i == 0 ? "directions LIKE ? ESCAPE '\\'" : " OR directions LIKE ? ESCAPE '\\'";
        where += ")";
    }
    // Rating: the average rounded to the nearest half with halves up, (4s + v) / 2v in whole numbers,
    // highest first; ties by votes; unrated uploads last.
    const char* order = filter.order == UploadOrder::Rating
        ? " ORDER BY votes = 0, (4 * stars + votes) / (2 * MAX(votes, 1)) DESC, votes DESC, id"
        : " ORDER BY id DESC";
    auto query = connection.prepared("SELECT id FROM uploads" + where + order);
    int index = 1;
    query->bind(index++, platform);
    for (const std::string& version : filter.versions)
        query->bind(index++, version);
    for (const std::string& word : filter.words)
        query->bind(index++, likePattern(word));
    auto ids = std::make_shared<std::vector<int64_t>>();
    while (query->executeStep())
        ids->push_back(query->getColumn(0).getInt64());
    return ids;
}

// Every approved upload of the platform, of any version, that the typed search matches: best first, then
// newest. The text is only ever compared, never part of a statement.
std::shared_ptr<const std::vector<int64_t>> searchedUploads(Connection& connection, const std::string& platform,
                                                            const wk::SearchQuery& query)
{
    auto rows = connection.prepared(
        "SELECT id, seed, header, directions, user FROM uploads WHERE platform = ? AND status = 'approved'");
    rows->bind(1, platform);
    std::vector<std::pair<wk::SearchTier, int64_t>> hits;
    while (rows->executeStep()) {
        std::string seed = rows->getColumn(1).getString();
        std::string header = rows->getColumn(2).getString();
        std::string directions = rows->getColumn(3).getString();
        std::string user = rows->getColumn(4).getString();
        if (auto tier = wk::matchSearch(query, {seed, header, {directions, user}}))
            hits.emplace_back(*tier, rows->getColumn(0).getInt64());
    }
    return bestFirst(std::move(hits));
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
    insert->bind(12, std::string(moderationText(record.status)));
    insert->bind(13, record.udid);
    insert->exec();
    record.id = connection.db().getLastInsertRowid();
}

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
    insertUpload(connection, record);
    if (auto placed = placePictures(record); !placed)
        return placed;
    nameUpload(connection, record);
    return Status::success();
}

} // namespace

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

Result<StoredUpload> SqliteStore::addUpload(StoredUpload draft,
                                            const std::function<Status(StoredUpload&)>& placePictures)
{
    return write<StoredUpload>("add upload", [&](Connection& connection) -> Result<StoredUpload> {
        if (!platformKey(draft.platform))
            return Failure{"unknown platform"};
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
        if (!platformKey(draft.platform))
            return Failure{"unknown platform"};
        if (hasReceipt(connection, draft.udid, receipt))
            return UploadAdmission{UploadRefusal::Duplicate};
        auto waiting = connection.prepared("SELECT COUNT(*), COALESCE(SUM(udid = ?), 0) FROM uploads"
                                           " WHERE status = 'pending'");
        waiting->bind(1, draft.udid);
        waiting->executeStep();
        if (waiting->getColumn(1).getInt64() >= limits.ofDevice)
            return UploadAdmission{UploadRefusal::DeviceFull};
        if (waiting->getColumn(0).getInt64() >= limits.total)
            return UploadAdmission{UploadRefusal::AllFull};
        UploadAdmission admitted{UploadRefusal::None, std::move(draft)};
        if (auto stored = storeUpload(connection, admitted.record, placePictures); !stored)
            return Failure{stored.error()};
        keepReceipt(connection, admitted.record, receipt);
        return admitted;
    });
}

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
                                                    if (!platformKey(record.platform))
                                                        return Failure{"unknown platform"};
                                                    insertUpload(connection, record);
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
        return query->executeStep() ? std::optional<StoredUpload>(readUpload(*query)) : std::nullopt;
    });
}

Result<PendingUploads> SqliteStore::pendingUploads(const std::string& udid)
{
    return read<PendingUploads>("count pending uploads", [&](Connection& connection) {
        auto query = connection.prepared("SELECT COUNT(*), COALESCE(SUM(udid = ?), 0) FROM uploads"
                                         " WHERE status = 'pending'");
        query->bind(1, udid);
        query->executeStep();
        return PendingUploads{query->getColumn(1).getInt64(), query->getColumn(0).getInt64()};
    });
}

Result<std::vector<StoredUpload>> SqliteStore::waitingUploads()
{
    return uploadsByStatus("pending", "ORDER BY id", -1);
}

Result<std::vector<StoredUpload>> SqliteStore::latestApproved(int count)
{
    return uploadsByStatus("approved", "ORDER BY id DESC", count);
}

Result<std::vector<StoredUpload>> SqliteStore::uploadsByStatus(const char* status, const char* order, int count)
{
    return read<std::vector<StoredUpload>>("read uploads", [&](Connection& connection) {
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
        if (change.after == change.before)
            return Outcome{change};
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
    return read<UploadPage>("read uploads", [&](Connection& connection) -> Result<UploadPage> {
        if (!platformKey(platform))
            return Failure{"unknown platform"};
        if (filter.versions.empty())
            return UploadPage{};
        return pageOf(connection, filterKey(platform, filter), start, pop,
                      [&] { return matchingUploads(connection, platform, filter); });
    });
}

Result<UploadPage> SqliteStore::searchUploads(const std::string& platform, const wk::SearchQuery& query, int64_t start,
                                              int pop)
{
    return read<UploadPage>("search uploads", [&](Connection& connection) -> Result<UploadPage> {
        if (!platformKey(platform))
            return Failure{"unknown platform"};
        if (query.isEmpty())
            return UploadPage{};
        std::string key = "search\n" + platform + "\n" + query.seedPrefix;
        return pageOf(connection, key, start, pop, [&] { return searchedUploads(connection, platform, query); });
    });
}

UploadPage SqliteStore::pageOf(Connection& connection, const std::string& key, int64_t start, int pop,
                               const std::function<std::shared_ptr<const std::vector<int64_t>>()>& match)
{
    // The generation, the list and the rows of the page, all from one snapshot of the file.
    ReadTransaction snapshot(connection);
    int64_t current = uploadGenerationOf(connection);
    // A page is a slice of the whole list, kept until the table changes, so neither the page nor the
    // total costs more the further into the list it starts.
    auto ids = m_parts->uploadLists.find(key, current);
    if (!ids) {
        ids = match();
        m_parts->uploadLists.keep(key, current, ids, ids->size() * sizeof(int64_t));
    }
    UploadPage page;
    page.total = static_cast<int64_t>(ids->size());
    auto row = connection.prepared(std::string("SELECT ") + kUploadColumns + " FROM uploads WHERE id = ?");
    for (int64_t at = start; at < page.total && at < start + pop; ++at) {
        row->reset();
        row->bind(1, (*ids)[static_cast<std::size_t>(at)]);
        if (row->executeStep())
            page.records.push_back(readUpload(*row));
    }
    return page;
}

} // namespace seedservice
