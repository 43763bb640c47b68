#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A PostgreSQL server of the test's own: a cluster made by initdb in a temporary folder, listening only
// on a unix socket there, run as the postgres user when the test runs as root (the server refuses
// root), and stopped with everything in the folder when it goes.
class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Empty when the server runs; else why not (missing binaries say so in one line).
    const std::string& whyNot() const { return m_whyNot; }
    bool missingBinaries() const { return m_missingBinaries; }

    // A new empty database on this server and its URL.
    std::string createDatabase(const std::string& name);
    // The URL of a database of this server.
    std::string url(const std::string& database) const;
    // Runs psql on the database with the query and gives what it printed, unaligned and without headers.
    std::string psql(const std::string& database, const std::string& query) const;

    // The one server of this test program, started on first use.
    static PostgresServer& shared();

private:
    // Runs the program, as the postgres user when we are root; its output goes to the log.
    bool run(const std::vector<std::string>& arguments, std::string* output = nullptr) const;

    std::filesystem::path m_folder;
    int m_port = 0;
    bool m_asPostgres = false;
    bool m_started = false;
    bool m_missingBinaries = false;
    std::string m_whyNot;
};
