/*
 * Stores comments on seeds and reads them back per platform and seed. A single comment is checked
 * in the same write job that inserts it: platform, then ownership of the nickname, then the seed,
 * and the first check that fails decides the answer. The bulk path shares the insert but makes
 * none of these checks. A separate lookup gives the generation number of one seed's comments.
 */
#include "seedservice/core/Platforms.hpp"
#include "seedservice/store/StoreParts.hpp"

namespace seedservice {
namespace {

// The nickname is passed apart from the record because the two callers differ: one stores the
// spelling found in the nicknames table, the other the record's own.
void insertComment(Connection& connection, const CommentRecord& comment, const std::string& nickname)
{
    auto insert = connection.prepared("INSERT INTO comments(platform, seed_key, udid, nickname, message, seed, version)"
                                      " VALUES(?, ?, ?, ?, ?, ?, ?)");
    insert->bind(1, comment.platform);
    insert->bind(2, comment.key.text());
    insert->bind(3, comment.udid);
    insert->bind(4, nickname);
    insert->bind(5, comment.message);
    insert->bind(6, comment.seed);
    insert->bind(7, comment.version);
    insert->exec();
}

} // namespace

Result<CommentOutcome> SqliteStore::addComment(const CommentRecord& comment)
{
    return write<CommentOutcome>("add comment", [&](Connection& connection) -> Result<CommentOutcome> {
        auto table = tableOf(comment.platform);
        if (!table)
            return Failure{"unknown platform"};
        // The nickname must be the sender's own; comparing without case matches how names are kept unique.
        auto owner =
            connection.prepared("SELECT nickname FROM nicknames WHERE udid = ? AND nickname = ? COLLATE NOCASE");
        owner->bind(1, comment.udid);
        owner->bind(2, comment.nickname);
        if (!owner->executeStep())
            return CommentOutcome::NotOwner;
        // The stored spelling wins over the sent one: if the table holds Anna and the comment says
        // ANNA, the row gets Anna. NOCASE folds ASCII letters only, so É and é remain different
        // names.
        std::string nickname = owner->getColumn(0).getString();
        if (!seedExists(connection, comment.platform, *table, comment.key))
            return CommentOutcome::UnknownSeed;
        insertComment(connection, comment, nickname);
        return CommentOutcome::Added;
    });
}

Status SqliteStore::insertComments(const std::vector<CommentRecord>& comments)
{
    return statusOf(write<bool>("insert comments", [&](Connection& connection) {
        for (const CommentRecord& comment : comments)
            insertComment(connection, comment, comment.nickname);
        return true;
    }));
}

Result<std::vector<wk::protocol::Comment>> SqliteStore::comments(const std::string& platform, SeedKey key)
{
    return read<std::vector<wk::protocol::Comment>>("read comments", [&](Connection& connection) {
        std::vector<wk::protocol::Comment> comments;
        // Without ORDER BY, SQLite promises no order. A seed without comments gives an empty list,
        // not a failure.
        auto query = connection.prepared(
            "SELECT nickname, message FROM comments WHERE platform = ? AND seed_key = ? ORDER BY id");
        query->bind(1, platform);
        query->bind(2, key.text());
        while (query->executeStep())
            comments.push_back({query->getColumn(0).getString(), query->getColumn(1).getString()});
        return comments;
    });
}

Result<int64_t> SqliteStore::commentsGeneration(const std::string& platform, SeedKey key)
{
    return read<int64_t>("read comments generation", [&](Connection& connection) {
        auto query = connection.prepared("SELECT n FROM comment_generations WHERE platform = ? AND seed_key = ?");
        query->bind(1, platform);
        query->bind(2, key.text());
        // A seed with no row yet counts as generation 0, so callers need not tell the two apart.
        return query->executeStep() ? query->getColumn(0).getInt64() : int64_t{0};
    });
}

} // namespace seedservice
