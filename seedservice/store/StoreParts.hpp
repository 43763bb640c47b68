#pragma once

#include "seedservice/store/CommitWatch.hpp"
#include "seedservice/store/GroupWriter.hpp"
#include "seedservice/store/KeptUploadLists.hpp"
#include "seedservice/store/KeptUploads.hpp"
#include "seedservice/store/ReaderPool.hpp"
#include "seedservice/store/SqliteStore.hpp"

#include <atomic>
#include <optional>

namespace seedservice {

// Votes and favourites change only counts, which a snapshot may show late; seeds and versions are news.
enum class CatalogueChange { Counts, Seeds };

// What the per-table parts of Store share: the connections and the two ways of reaching them.
struct SqliteStore::Parts {
    explicit Parts(const std::filesystem::path& storeFile)
        : file(storeFile)
        , writer(storeFile)
        , commits(storeFile)
        , readers(storeFile, &commits)
    {}

    std::filesystem::path file;
    GroupWriter writer;
    CommitWatch commits;
    ReaderPool readers;
    // The uploads each user-uploads filter and search matches, in its order; see pageOf.
    KeptUploadLists uploadLists{4u << 20};
    // The uploads those lists' pages showed, as last read.
    KeptUploads keptUploads{100'000};
    std::atomic<uint64_t> catalogueGeneration{0};
    std::atomic<uint64_t> seedGeneration{0};

    // Counted once the change is in the file, so an export that sees the count also sees the change.
    void catalogueChanged(CatalogueChange change)
    {
        writer.afterCommit([this, change] {
            if (change == CatalogueChange::Seeds)
                ++seedGeneration;
            ++catalogueGeneration;
        });
    }
};

template<typename T, typename Operation>
Result<T> SqliteStore::read(const char* what, Operation&& operation)
{
    try {
        auto lease = m_parts->readers.acquire();
        try {
            return operation(*lease);
        } catch (...) {
            // Whatever a failed query left open is not handed to the next caller.
            (*lease).holdSnapshotAt(std::nullopt);
            throw;
        }
    } catch (const std::exception& error) {
        return Failure{std::string(what) + ": " + error.what()};
    }
}

template<typename T, typename Operation>
Result<T> SqliteStore::write(const char* what, Operation&& operation)
{
    std::optional<Result<T>> outcome;
    Status committed = m_parts->writer.run([&](Connection& connection) {
        try {
            outcome.emplace(operation(connection));
        } catch (const std::exception& error) {
            outcome.emplace(Result<T>::failure(std::string(what) + ": " + error.what()));
        }
        return outcome->ok();
    });
    if (!committed)
        return Failure{std::string(what) + ": " + committed.error()};
    return std::move(*outcome);
}

// Whether a rated or commented seed exists: a catalogue row, or an approved upload of that platform.
bool seedExists(Connection& connection, const std::string& platform, const std::string& table, SeedKey key);
bool catalogueSeedExists(Connection& connection, const std::string& table, int64_t id);

} // namespace seedservice
