/*
 * Caches id lists by filter text under one mutex, and makes room by dropping the least recently
 * used. A list of another generation is not returned, but stays counted until it is replaced or
 * evicted.
 */
#include "seedservice/store/UploadLists.hpp"

#include <algorithm>

namespace seedservice {

std::shared_ptr<const UploadIds> UploadLists::find(const std::string& filter, int64_t generation)
{
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(filter);
    if (found == m_entries.end() || found->second.generation != generation)
        return nullptr;
    found->second.lastUse = ++m_uses;
    return found->second.ids;
}

void UploadLists::keep(const std::string& filter, int64_t generation, std::shared_ptr<const UploadIds> ids)
{
    if (ids->size() > kMaxIds)
        return;
    std::lock_guard lock(m_mutex);
    if (auto old = m_entries.find(filter); old != m_entries.end()) {
        m_heldIds -= old->second.ids->size();
        m_entries.erase(old);
    }
    // m_heldIds is the sum of the sizes of the entries held, so every erase takes its list's size
    // off first. The check at the top ensures that emptying the map makes enough room.
    while (m_heldIds + ids->size() > kMaxIds && !m_entries.empty()) {
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        m_heldIds -= oldest->second.ids->size();
        m_entries.erase(oldest);
    }
    m_heldIds += ids->size();
    m_entries[filter] = Entry{generation, std::move(ids), ++m_uses};
}

} // namespace seedservice
