#pragma once

#include <pqxx/pqxx>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace seedservice {

// One PostgreSQL connection and the statements prepared on it, each prepared once on first use and
// then run by name: the server plans a statement once per connection, not once per request.
class PgConnection {
public:
    explicit PgConnection(const std::string& url);

    pqxx::connection& raw() { return m_connection; }
    // The name the statement with this text runs under. Texts are our own constants and platform
    // table names, so the set stays small.
    const std::string& statement(const std::string& sql);

private:
    pqxx::connection m_connection;
    std::unordered_map<std::string, std::string> m_names;
};

// A read-only transaction that sees one snapshot of the database throughout.
using PgSnapshot = pqxx::transaction<pqxx::isolation_level::repeatable_read, pqxx::readwrite_policy::read_only>;

// The transaction one store operation runs in, on its connection.
class PgSession {
public:
    PgSession(PgConnection& connection, pqxx::transaction_base& transaction, pqxx::dbtransaction* writable)
        : m_connection(connection)
        , m_transaction(transaction)
        , m_writable(writable)
    {}

    template<typename... Args>
    pqxx::result exec(const std::string& sql, Args&&... args)
    {
        return m_transaction.exec_prepared(m_connection.statement(sql), std::forward<Args>(args)...);
    }
    // Holds the named lock until the transaction ends, so that operations on one rule take turns
    // whichever process runs them.
    void lock(int64_t key);

    PgConnection& connection() { return m_connection; }
    pqxx::transaction_base& transaction() { return m_transaction; }
    // The transaction a nested change opens its savepoint in; none in a read.
    pqxx::dbtransaction* writable() { return m_writable; }

private:
    PgConnection& m_connection;
    pqxx::transaction_base& m_transaction;
    pqxx::dbtransaction* m_writable;
};

// A field as the SQLite store reads it: NULL is an empty text or 0.
std::string textOf(const pqxx::field& field);
int64_t integerOf(const pqxx::field& field);
// A text[] or bigint[] literal of the values, bound as one parameter, so a list never becomes SQL.
std::string textArray(const std::vector<std::string>& values);
std::string integerArray(const std::vector<int64_t>& values);

// At most size connections, opened as needed and kept; a caller finding all of them lent out waits
// for one, so the database never sees more than the operator allowed.
class PgPool {
public:
    class Lease {
    public:
        Lease(PgPool& pool, std::unique_ptr<PgConnection> connection)
            : m_pool(&pool)
            , m_connection(std::move(connection))
        {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        PgConnection& operator*() { return *m_connection; }
        PgConnection* operator->() { return m_connection.get(); }

    private:
        PgPool* m_pool;
        std::unique_ptr<PgConnection> m_connection;
    };

    PgPool(std::string url, std::size_t size);

    Lease acquire();

private:
    void giveBack(std::unique_ptr<PgConnection> connection);

    std::string m_url;
    std::size_t m_size;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<std::unique_ptr<PgConnection>> m_idle;
    std::size_t m_open = 0;
};

} // namespace seedservice
