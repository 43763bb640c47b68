#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace seedservice {

// Values worked out from a table as of one generation of it (a count that moves with every change), kept
// per key: a value is found only for the generation it was made at, so a changed table is never answered
// from an older one. A value last found current at a commit stamp (one that stays the same while nothing
// at all is committed) is found at that stamp without its generation being read again. Bounded by the
// bytes the values hold in all; when full, an arbitrary entry goes, which costs nothing to choose and,
// unlike dropping the oldest, still keeps some of a set of pages asked for in turn that is larger than
// the cache.
template<typename Value>
class GenerationCache {
public:
    explicit GenerationCache(std::size_t maxBytes)
        : m_maxBytes(maxBytes)
    {}

    // The value for key if it was last found current at this stamp.
    std::shared_ptr<const Value> findAt(const std::string& key, uint64_t stamp)
    {
        // Shared: answers kept are looked up by every loop at once, and a wait for a lock costs more than
        // the lookup.
        std::shared_lock lock(m_mutex);
        auto found = m_entries.find(key);
        if (found == m_entries.end() || found->second.currentAt.load(std::memory_order_relaxed) != stamp)
            return nullptr;
        return found->second.value;
    }

    // The value for key if it was made at this generation; it is then known current at stamp, when the
    // stamp was taken before the generation was read.
    std::shared_ptr<const Value> find(const std::string& key, int64_t generation,
                                      std::optional<uint64_t> stamp = std::nullopt)
    {
        std::shared_lock lock(m_mutex);
        auto found = m_entries.find(key);
        if (found == m_entries.end() || found->second.generation != generation)
            return nullptr;
        // Written only when it moves: a store on every lookup would bounce the entry between the loops' cores.
        if (stamp && found->second.currentAt.load(std::memory_order_relaxed) != *stamp)
            found->second.currentAt.store(*stamp, std::memory_order_relaxed);
        return found->second.value;
    }

    void keep(const std::string& key, int64_t generation, std::shared_ptr<const Value> value, std::size_t bytes,
              std::optional<uint64_t> stamp = std::nullopt)
    {
        bytes += key.size();
        if (bytes > m_maxBytes)
            return;
        std::lock_guard lock(m_mutex);
        if (auto old = m_entries.find(key); old != m_entries.end()) {
            m_heldBytes -= old->second.bytes;
            m_entries.erase(old);
        }
        while (m_heldBytes + bytes > m_maxBytes && !m_entries.empty()) {
            m_heldBytes -= m_entries.begin()->second.bytes;
            m_entries.erase(m_entries.begin());
        }
        m_heldBytes += bytes;
        m_entries.try_emplace(key, generation, stamp.value_or(kNoStamp), std::move(value), bytes);
    }

private:
    // Stamps start at 1.
    static constexpr uint64_t kNoStamp = 0;

    struct Entry {
        Entry(int64_t madeAt, uint64_t stamp, std::shared_ptr<const Value> kept, std::size_t size)
            : generation(madeAt)
            , currentAt(stamp)
            , value(std::move(kept))
            , bytes(size)
        {}

        int64_t generation = 0;
        std::atomic<uint64_t> currentAt;
        std::shared_ptr<const Value> value;
        std::size_t bytes = 0;
    };

    std::size_t m_maxBytes;
    std::shared_mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
    std::size_t m_heldBytes = 0;
};

} // namespace seedservice
