#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace seedservice {

// A statement on loan from its connection. It is reset when the loan ends, so no finished query keeps a
// read transaction (and with it an old snapshot of the file) open.
class Prepared {
public:
    explicit Prepared(SQLite::Statement& statement)
        : m_statement(&statement)
    {}
    ~Prepared() { m_statement->tryReset(); }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    SQLite::Statement* operator->() { return m_statement; }
    SQLite::Statement& operator*() { return *m_statement; }

private:
    SQLite::Statement* m_statement;
};

// One SQLite connection and the statements prepared on it, each prepared once and reused: preparing
// per request took most of a read's time.
class Connection {
public:
    Connection(const std::filesystem::path& file, int flags);

    SQLite::Database& db() { return m_db; }
    // The statement for this text, reset and with its bindings cleared. Texts are built only from our own
    // constants and platform table names, so the cache stays small.
    Prepared prepared(const std::string& sql);

    // A read connection may keep one read transaction open across its callers while nothing is committed
    // (see CommitWatch): starting and ending one cost more than the query it was for. Holding one at a
    // new stamp ends the old one; none ends it.
    void holdSnapshotAt(std::optional<uint64_t> stamp);
    bool holdsSnapshot() const { return m_snapshotAt.has_value(); }

private:
    SQLite::Database m_db;
    std::optional<uint64_t> m_snapshotAt;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_statements;
};

} // namespace seedservice
