/*
 * Adds feed posts and counts them. Storing a post and trimming the old ones form one write
 * operation, so the table is cut back with each post added.
 */
#include "seedservice/core/Limits.hpp"
#include "seedservice/store/StoreParts.hpp"

namespace seedservice {

Result<int64_t> SqliteStore::addSocialPost(const SocialPost& post)
{
    return write<int64_t>("add social post", [&](Connection& connection) {
        auto insert = connection.prepared("INSERT INTO social_posts(message, link, picture, name, caption, description)"
                                          " VALUES(?, ?, ?, ?, ?, ?)");
        insert->bind(1, post.message);
        insert->bind(2, post.link);
        insert->bind(3, post.picture);
        insert->bind(4, post.name);
        insert->bind(5, post.caption);
        insert->bind(6, post.description);
        insert->exec();
        int64_t id = connection.db().getLastInsertRowid();
        // Anyone may post, so only a recent window is kept; ids only grow, so the window is an id range.
        auto trim = connection.prepared("DELETE FROM social_posts WHERE id <= ?");
        // With a limit of 3, id 10 deletes ids up to 7 and leaves 8, 9 and 10.
        trim->bind(1, id - kKeptSocialPosts);
        trim->exec();
        return id;
    });
}

Result<int64_t> SqliteStore::countSocialPosts()
{
    return read<int64_t>("count social posts", [](Connection& connection) {
        auto query = connection.prepared("SELECT COUNT(*) FROM social_posts");
        // COUNT(*) without GROUP BY gives exactly one row, even for an empty table, so the step's
        // result needs no check.
        query->executeStep();
        return query->getColumn(0).getInt64();
    });
}

} // namespace seedservice
