#pragma once

#include "seedservice/store/Connection.hpp"
#include "seedservice/store/UploadList.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace seedservice {

// How one upload stands against a list: whether it is of the list apart from its status (which fields no
// change ever touches decide), whether it is approved, and what places it.
struct UploadFacts {
    bool matches = false;
    bool approved = false;
    int votes = 0;
    int stars = 0;
    int64_t tier = 0;
};

// What makes and keeps one list of uploads: every upload it holds, the facts of one upload (none when
// the upload is gone), and the place an upload takes with given votes and stars.
struct UploadListRecipe {
    std::function<std::vector<UploadPlace>(Connection&)> build;
    std::function<std::optional<UploadFacts>(Connection&, int64_t id)> facts;
    std::function<UploadPlace(int64_t id, const UploadFacts& facts)> place;
};

// A list as of one upload generation: read under a shared lock by every loop and reader at once, taken
// alone by the reader that brings it up to date.
struct KeptUploadList {
    std::shared_mutex mutex;
    // Below every generation until it is first made.
    int64_t generation = -1;
    // The commit stamp it was last found current at; none (0, below every stamp) until then.
    std::atomic<uint64_t> currentAt{0};
    UploadList list;
};

// The kept lists by filter, bounded by the entries they hold in all; when full, an arbitrary one goes.
class KeptUploadLists {
public:
    explicit KeptUploadLists(std::size_t maxEntries)
        : m_maxEntries(maxEntries)
    {}

    // The kept list of the key, made (empty, of no generation) when there is none.
    std::shared_ptr<KeptUploadList> of(const std::string& key)
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_lists.find(key); found != m_lists.end())
            return found->second.list;
        while (!m_lists.empty() && m_heldEntries > m_maxEntries) {
            m_heldEntries -= m_lists.begin()->second.entries;
            m_lists.erase(m_lists.begin());
        }
        auto kept = std::make_shared<KeptUploadList>();
        m_lists[key] = {kept, 0};
        return kept;
    }

    // What read gives for the kept list of the key, or none when there is no such list; the list is not
    // dropped meanwhile, and not held either, since every loop reads lists and a count bounces between them.
    template<typename Read>
    auto read(const std::string& key, Read&& readList) -> decltype(readList(std::declval<KeptUploadList&>()))
    {
        std::shared_lock lock(m_mutex);
        auto found = m_lists.find(key);
        if (found == m_lists.end())
            return std::nullopt;
        return readList(*found->second.list);
    }

    // Told after the list of the key changed size, for the bound.
    void resized(const std::string& key, std::size_t entries)
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_lists.find(key); found != m_lists.end()) {
            m_heldEntries = m_heldEntries - found->second.entries + entries;
            found->second.entries = entries;
        }
    }

private:
    struct Held {
        std::shared_ptr<KeptUploadList> list;
        std::size_t entries = 0;
    };

    std::size_t m_maxEntries;
    std::shared_mutex m_mutex;
    std::unordered_map<std::string, Held> m_lists;
    std::size_t m_heldEntries = 0;
};

} // namespace seedservice
