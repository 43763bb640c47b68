/*
 * Runs statements by prepared name on PostgreSQL connections and lends those connections out from
 * a bounded pool. A lease takes a connection from acquire and hands it back through giveBack when
 * it is destroyed, so the pool must outlive its leases. The mutex guards the idle list and the
 * count of open connections, which covers idle and lent ones alike.
 */
#include "seedservice/store/PgConnection.hpp"

namespace seedservice {

PgConnection::PgConnection(const std::string& url)
    : m_connection(url)
{}

const std::string& PgConnection::statement(const std::string& sql)
{
    auto found = m_names.find(sql);
    if (found == m_names.end()) {
        // Entries are never removed, so the map's size gives an unused name: s0, then s1.
        std::string name = "s" + std::to_string(m_names.size());
        // Prepared before it is recorded: if this throws, the text stays unknown and the next call
        // tries again.
        m_connection.prepare(name, sql);
        found = m_names.emplace(sql, std::move(name)).first;
    }
    return found->second;
}

void PgSession::lock(int64_t key) { exec("SELECT pg_advisory_xact_lock($1)", key); }

std::string textOf(const pqxx::field& field) { return field.is_null() ? std::string() : field.as<std::string>(); }

int64_t integerOf(const pqxx::field& field) { return field.is_null() ? 0 : field.as<int64_t>(); }

std::string textArray(const std::vector<std::string>& values)
{
    std::string literal = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        literal += i == 0 ? "\"" : ",\"";
        for (char c : values[i]) {
            // The value a"b becomes "a\"b"; the quotes around each element keep commas, braces and
            // the word NULL plain text.
            if (c == '"' || c == '\\')
                literal.push_back('\\');
            literal.push_back(c);
        }
        literal += "\"";
    }
    return literal + "}";
}

std::string integerArray(const std::vector<int64_t>& values)
{
    std::string literal = "{";
    for (std::size_t i = 0; i < values.size(); ++i)
        literal += (i == 0 ? "" : ",") + std::to_string(values[i]);
    return literal + "}";
}

PgPool::Lease::~Lease() { m_pool->giveBack(std::move(m_connection)); }

PgPool::PgPool(std::string url, std::size_t size)
    : m_url(std::move(url))
    , m_size(std::max<std::size_t>(size, 1))
{}

PgPool::Lease PgPool::acquire()
{
    std::unique_lock lock(m_mutex);
    m_returned.wait(lock, [this] { return !m_idle.empty() || m_open < m_size; });
    if (!m_idle.empty()) {
        auto connection = std::move(m_idle.back());
        m_idle.pop_back();
        return Lease(*this, std::move(connection));
    }
    // The place is counted before unlocking, so others cannot exceed m_size while this connection
    // is opened outside the lock.
    ++m_open;
    lock.unlock();
    try {
        return Lease(*this, std::make_unique<PgConnection>(m_url));
    } catch (...) {
        lock.lock();
        // Opening failed, so the place is freed and one waiter may try.
        --m_open;
        m_returned.notify_one();
        throw;
    }
}

void PgPool::giveBack(std::unique_ptr<PgConnection> connection)
{
    {
        std::lock_guard lock(m_mutex);
        // A connection the server dropped is not lent again; the next caller opens a new one.
        if (connection && connection->raw().is_open())
            m_idle.push_back(std::move(connection));
        else
            --m_open;
    }
    m_returned.notify_one();
}

} // namespace seedservice
