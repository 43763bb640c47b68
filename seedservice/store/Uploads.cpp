#include "seedservice/Platforms.hpp"
#include "seedservice/store/StoreParts.hpp"

#include <map>
#include <string>
#include <vector>

namespace seedservice {
namespace {

std::string_view moderationText(Moderation status)
{
    switch (status) {
    case Moderation::Approved: return "approved";
    case Moderation::Rejected: return "rejected";
    case Moderation::Pending: break;
    }
    return "pending";
}

Moderation moderationFrom(const std::string& text)
{
    if (text == "approved")
        return Moderation::Approved;
    if (text == "rejected")
        return Moderation::Rejected;
    return Moderation::Pending;
}

constexpr const char* kUploadColumns =
    "id, platform, seed, user, directions, filename, header, pictures, votes, stars, version, date, status, udid";

UploadRecord readUpload(SQLite::Statement& row)
{
    UploadRecord record;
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

std::string likePattern(const std::string& word)
{
    std::string pattern = "%";
    for (char c : word) {
        if (c == '%' || c == '_' || c == '\\')
            pattern.push_back('\\');
        pattern.push_back(c);
    }
    return pattern + "%";
}

} // namespace

Result<UploadRecord> Store::addUpload(UploadRecord draft, const std::function<Status(UploadRecord&)>& placePictures)
{
    return write<UploadRecord>("add upload", [&](Connection& connection) -> Result<UploadRecord> {
        if (!platformKey(draft.platform))
            return Failure{"unknown platform"};
        UploadRecord record = draft;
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
        if (auto placed = placePictures(record); !placed)
            return Failure{placed.error()};
        auto name = connection.prepared("UPDATE uploads SET filename = ?, pictures = ? WHERE id = ?");
        name->bind(1, record.filename);
        name->bind(2, record.pictures);
        name->bind(3, record.id);
        name->exec();
        return record;
    });
}

Result<std::optional<UploadRecord>> Store::upload(int64_t id)
{
    return read<std::optional<UploadRecord>>("read upload", [&](Connection& connection) {
        auto query = connection.prepared(std::string("SELECT ") + kUploadColumns + " FROM uploads WHERE id = ?");
        query->bind(1, id);
        return query->executeStep() ? std::optional<UploadRecord>(readUpload(*query)) : std::nullopt;
    });
}

Result<PendingUploads> Store::pendingUploads(const std::string& udid)
{
    return read<PendingUploads>("count pending uploads", [&](Connection& connection) {
        auto query = connection.prepared("SELECT COUNT(*), COALESCE(SUM(udid = ?), 0) FROM uploads"
                                         " WHERE status = 'pending'");
        query->bind(1, udid);
        query->executeStep();
        return PendingUploads{query->getColumn(1).getInt64(), query->getColumn(0).getInt64()};
    });
}

Result<ModerationOutcome> Store::moderate(int64_t id, Moderation status)
{
    return write<ModerationOutcome>("moderate upload", [&](Connection& connection) {
        auto update = connection.prepared("UPDATE uploads SET status = ? WHERE id = ?");
        update->bind(1, std::string(moderationText(status)));
        update->bind(2, id);
        return update->exec() == 0 ? ModerationOutcome::UnknownUpload : ModerationOutcome::Changed;
    });
}

Result<UploadPage> Store::approvedUploads(const std::string& platform, const UploadFilter& filter, int64_t start,
                                          int pop)
{
    return read<UploadPage>("read uploads", [&](Connection& connection) -> Result<UploadPage> {
        if (!platformKey(platform))
            return Failure{"unknown platform"};
        if (filter.versions.empty())
            return UploadPage{};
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
        auto bindFilter = [&](SQLite::Statement& statement) {
            int index = 1;
            statement.bind(index++, platform);
            for (const std::string& version : filter.versions)
                statement.bind(index++, version);
            for (const std::string& word : filter.words)
                statement.bind(index++, likePattern(word));
            return index;
        };

        // Rating: the average rounded to the nearest half with halves up, (4s + v) / 2v in whole numbers,
        // highest first; ties by votes; unrated uploads last.
        std::string order = filter.order == UploadOrder::Rating
            ? "votes = 0, (4 * stars + votes) / (2 * MAX(votes, 1)) DESC, votes DESC, id"
            : "id DESC";
        UploadPage page;
        // One pass over the matching ids counts them and picks out the page's, so a page far down the list
        // costs what the first one does, instead of a count and then a second scan that reaches the offset.
        // Only the page's rows are then read whole.
        std::vector<int64_t> ids;
        {
            auto matching = connection.prepared("SELECT id FROM uploads" + where + " ORDER BY " + order);
            bindFilter(*matching);
            int64_t position = 0;
            while (matching->executeStep()) {
                if (position >= start && position - start < pop)
                    ids.push_back(matching->getColumn(0).getInt64());
                ++position;
            }
            page.total = position;
        }
        if (ids.empty())
            return page;
        std::string placeholders;
        for (std::size_t i = 0; i < ids.size(); ++i)
            placeholders += i == 0 ? "?" : ",?";
        auto rows = connection.prepared(std::string("SELECT ") + kUploadColumns + " FROM uploads WHERE id IN (" +
                                        placeholders + ")");
        for (std::size_t i = 0; i < ids.size(); ++i)
            rows->bind(static_cast<int>(i) + 1, ids[i]);
        std::map<int64_t, UploadRecord> byId;
        while (rows->executeStep()) {
            UploadRecord record = readUpload(*rows);
            byId.emplace(record.id, std::move(record));
        }
        for (int64_t id : ids) {
            if (auto found = byId.find(id); found != byId.end())
                page.records.push_back(std::move(found->second));
        }
        return page;
    });
}

} // namespace seedservice
