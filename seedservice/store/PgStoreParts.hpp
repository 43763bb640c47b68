#pragma once

#include "seedservice/store/PostgresStore.hpp"

#include <optional>

// What the per-table parts of PostgresStore share: how an operation reaches its transaction.
namespace seedservice {

// The store whose change the current thread is making, and its transaction, so that what runs inside
// that change (a writer group's work, a callback) joins it instead of taking a connection of its own.
struct PgScope {
    const PostgresStore* store = nullptr;
    PgSession* session = nullptr;
    // Set when the outermost change touches the catalogue tables.
    bool* catalogueTouched = nullptr;
};

PgScope& currentPgScope();

// Sets the scope for as long as it lives and puts the old one back.
class PgScopeGuard {
public:
    PgScopeGuard(const PostgresStore* store, PgSession& session, bool* catalogueTouched)
        : m_saved(currentPgScope())
    {
        currentPgScope() = {store, &session, catalogueTouched};
    }
    ~PgScopeGuard() { currentPgScope() = m_saved; }
    PgScopeGuard(const PgScopeGuard&) = delete;
    PgScopeGuard& operator=(const PgScopeGuard&) = delete;

private:
    PgScope m_saved;
};

template<typename T, typename Operation>
Result<T> PostgresStore::read(const char* what, Operation&& operation)
{
    try {
        if (PgScope& scope = currentPgScope(); scope.store == this)
            return operation(*scope.session);
        auto lease = m_pool.acquire();
        pqxx::nontransaction transaction(lease->raw());
        PgSession session(*lease, transaction, nullptr);
        return operation(session);
    } catch (const std::exception& error) {
        return Failure{std::string(what) + ": " + error.what()};
    }
}

template<typename T, typename Operation>
Result<T> PostgresStore::readSnapshot(const char* what, Operation&& operation)
{
    try {
        if (PgScope& scope = currentPgScope(); scope.store == this)
            return operation(*scope.session);
        auto lease = m_pool.acquire();
        PgSnapshot transaction(lease->raw());
        PgSession session(*lease, transaction, nullptr);
        Result<T> outcome = operation(session);
        transaction.commit();
        return outcome;
    } catch (const std::exception& error) {
        return Failure{std::string(what) + ": " + error.what()};
    }
}

template<typename T, typename Operation>
Result<T> PostgresStore::write(const char* what, Operation&& operation)
{
    std::optional<Result<T>> outcome;
    try {
        PgScope& scope = currentPgScope();
        if (scope.store == this && scope.session->writable()) {
            // Inside another change: a savepoint, so a refused operation takes back only its own rows.
            // Written out rather than a pqxx::subtransaction, whose prepared statements would run
            // before its savepoint was ever made.
            pqxx::dbtransaction& outer = *scope.session->writable();
            outer.exec("SAVEPOINT job");
            PgSession session(scope.session->connection(), outer, &outer);
            PgScopeGuard joined(this, session, scope.catalogueTouched);
            try {
                outcome.emplace(operation(session));
            } catch (const std::exception&) {
                outer.exec("ROLLBACK TO SAVEPOINT job; RELEASE SAVEPOINT job");
                throw;
            }
            outer.exec(outcome->ok() ? "RELEASE SAVEPOINT job" : "ROLLBACK TO SAVEPOINT job; RELEASE SAVEPOINT job");
            return std::move(*outcome);
        }
        auto lease = m_pool.acquire();
        pqxx::work transaction(lease->raw());
        PgSession session(*lease, transaction, &transaction);
        bool touched = false;
        {
            PgScopeGuard own(this, session, &touched);
            outcome.emplace(operation(session));
        }
        if (!outcome->ok()) {
            transaction.abort();
            return std::move(*outcome);
        }
        transaction.commit();
        if (touched)
            ++m_catalogueGeneration;
        return std::move(*outcome);
    } catch (const std::exception& error) {
        return Failure{std::string(what) + ": " + error.what()};
    }
}

// Whether a rated or commented seed exists: a catalogue row, or an approved upload of that platform.
bool pgSeedExists(PgSession& session, const std::string& platform, const std::string& table, SeedKey key);
bool pgCatalogueSeedExists(PgSession& session, const std::string& table, int64_t id);

// The catalogue's columns of the platform's table with the vote and favourite counts its shares in
// catalogue_counts add, from "<table> s"; the platform is bound as $1.
std::string pgCountedSeeds(const std::string& table);
// Adds to the counts of a catalogue seed, in the share of this connection.
void pgAddToCounts(PgSession& session, const std::string& platform, int64_t id, int votes, int stars, int favourited);

// Locks of the rules that compare rows, each a fixed number no other lock of the store uses.
constexpr int64_t kNicknameLock = 0x776b6e69636b;
constexpr int64_t kUploadLimitLock = 0x776b75706c64;
constexpr int64_t kCatalogueIdLock = 0x776b63617461;

} // namespace seedservice
