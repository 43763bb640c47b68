#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace seedservice {

// Values worked out from a table as of one generation of it (a count that moves with every change), kept
// per key: a value is found only for the generation it was made at, so a changed table is never answered
// from an older one. Bounded by the bytes the values hold in all; when full, an arbitrary entry goes,
// which costs nothing to choose and, unlike dropping the oldest, still keeps some of a set of pages
// asked for in turn that is larger than the cache.
template<typename Value>
class GenerationCache {
public:
    explicit GenerationCache(std::size_t maxBytes)
        : m_maxBytes(maxBytes)
    {}

    std::shared_ptr<const Value> find(const std::string& key, int64_t generation)
    {
        // Shared: answers kept are looked up by every loop at once, and a wait for a lock costs more than
        // the lookup.
        std::shared_lock lock(m_mutex);
        auto found = m_entries.find(key);
        if (found == m_entries.end() || found->second.generation != generation)
            return nullptr;
        return found->second.value;
    }

    void keep(const std::string& key, int64_t generation, std::shared_ptr<const Value> value, std::size_t bytes)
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
        m_entries[key] = Entry{generation, std::move(value), bytes};
    }

private:
    struct Entry {
        int64_t generation = 0;
        std::shared_ptr<const Value> value;
        std::size_t bytes = 0;
    };

    std::size_t m_maxBytes;
    std::shared_mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
    std::size_t m_heldBytes = 0;
};

} // namespace seedservice
