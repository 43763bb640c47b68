#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace seedservice {

using UploadIds = std::vector<int64_t>;

// The ids of the uploads each user-uploads filter matches, in the filter's order, as of one generation of
// the uploads table. A page is then a slice of the list, so neither its cost nor the total's grows with
// how far into the list the page starts; a changed table has a new generation and the lists are made
// anew. Bounded by the ids held in all.
class UploadLists {
public:
    static constexpr std::size_t kMaxIds = std::size_t{1} << 21;

    // The list for this filter at this generation, or none.
    std::shared_ptr<const UploadIds> find(const std::string& filter, int64_t generation);
    void keep(const std::string& filter, int64_t generation, std::shared_ptr<const UploadIds> ids);

private:
    struct Entry {
        int64_t generation = 0;
        std::shared_ptr<const UploadIds> ids;
        uint64_t lastUse = 0;
    };

    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
    std::size_t m_heldIds = 0;
    uint64_t m_uses = 0;
};

} // namespace seedservice
