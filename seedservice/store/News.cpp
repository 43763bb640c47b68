/*
 * Adds news items to the SQL store and lists them, and reads a generation number kept in a table
 * of its own. A write returns the new row's id, while the two reads return plain copies of what
 * the tables hold.
 */
#include "seedservice/store/StoreParts.hpp"

namespace seedservice {

Result<int64_t> Store::addNews(const NewsRecord& item)
{
    return write<int64_t>("add news", [&](Connection& connection) {
        auto insert = connection.prepared("INSERT INTO news(header, news, date) VALUES(?, ?, ?)");
        insert->bind(1, item.header);
        insert->bind(2, item.news);
        insert->bind(3, item.date);
        insert->exec();
        // SQLite keeps the last rowid per connection, so it must be read on the connection that
        // made the insert.
        return connection.db().getLastInsertRowid();
    });
}

Result<std::vector<NewsRecord>> Store::news()
{
    return read<std::vector<NewsRecord>>("read news", [](Connection& connection) {
        std::vector<NewsRecord> items;
        // Newest means added last: the order follows the id, not the date text.
        auto query = connection.prepared("SELECT id, header, news, date FROM news ORDER BY id DESC");
        while (query->executeStep()) {
            items.push_back({query->getColumn(0).getInt64(), query->getColumn(1).getString(),
                             query->getColumn(2).getString(), query->getColumn(3).getString()});
        }
        return items;
    });
}

Result<int64_t> Store::newsGeneration()
{
    return read<int64_t>("read news generation", [](Connection& connection) {
        auto query = connection.prepared("SELECT n FROM news_generation");
        // A table without a row reads as generation 0.
        return query->executeStep() ? query->getColumn(0).getInt64() : int64_t{0};
    });
}

} // namespace seedservice
