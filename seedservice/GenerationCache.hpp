#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace seedservice {

// Values worked out from a table as of one generation of it (a count that moves with every change), kept
// per key: a value is found only for the generation it was made at, so a changed table is never answered
// from an older one. Bounded by the bytes the values hold in all; the least recently used go first.
template<typename Value>
class GenerationCache {
public:
    explicit GenerationCache(std::size_t maxBytes)
        : m_maxBytes(maxBytes)
    {}

    std::shared_ptr<const Value> find(const std::string& key, int64_t generation)
    {
        std::lock_guard lock(m_mutex);
        auto found = m_entries.find(key);
        if (found == m_entries.end() || found->second.generation != generation)
            return nullptr;
        found->second.lastUse = ++m_uses;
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
            auto oldest = std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
                return a.second.lastUse < b.second.lastUse;
            });
            m_heldBytes -= oldest->second.bytes;
            m_entries.erase(oldest);
        }
        m_heldBytes += bytes;
        m_entries[key] = Entry{generation, std::move(value), bytes, ++m_uses};
    }

private:
    struct Entry {
        int64_t generation = 0;
        std::shared_ptr<const Value> value;
        std::size_t bytes = 0;
        uint64_t lastUse = 0;
    };

    std::size_t m_maxBytes;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
    std::size_t m_heldBytes = 0;
    uint64_t m_uses = 0;
};

} // namespace seedservice
