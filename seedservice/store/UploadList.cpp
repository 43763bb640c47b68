/*
 * Keeps places in sorted blocks, none of them empty. A place is found by two binary searches,
 * first over the blocks' last entries and then inside one block, so insert and remove both depend
 * on those two rules. A block that grows full is split, and one that loses its last entry is
 * dropped. m_size changes together with the blocks. Nothing here locks, so callers must keep a
 * writer apart from other users.
 */
#include "seedservice/store/UploadList.hpp"

#include <algorithm>

namespace seedservice {

UploadList::UploadList(std::vector<UploadPlace> places)
    : m_size(static_cast<int64_t>(places.size()))
{
    std::sort(places.begin(), places.end());
    // Blocks start half full, so each has room for inserts before it must split: 2500 places make
    // blocks of 1024, 1024 and 452.
    for (std::size_t from = 0; from < places.size(); from += kBlock / 2) {
        auto to = std::min(places.size(), from + kBlock / 2);
        m_blocks.emplace_back(places.begin() + static_cast<std::ptrdiff_t>(from),
                              places.begin() + static_cast<std::ptrdiff_t>(to));
    }
}

std::size_t UploadList::blockOf(const UploadPlace& place) const
{
    // The first block whose last entry is not before the place; past the end, the last block.
    auto found = std::lower_bound(
        m_blocks.begin(), m_blocks.end(), place,
        [](const std::vector<UploadPlace>& block, const UploadPlace& wanted) { return block.back() < wanted; });
    if (found == m_blocks.end())
        return m_blocks.empty() ? 0 : m_blocks.size() - 1;
    return static_cast<std::size_t>(found - m_blocks.begin());
}

void UploadList::insert(const UploadPlace& place)
{
    ++m_size;
    // No block is ever left empty, so each has a last entry to compare with.
    if (m_blocks.empty()) {
        m_blocks.push_back({place});
        return;
    }
    std::size_t at = blockOf(place);
    auto& block = m_blocks[at];
    block.insert(std::upper_bound(block.begin(), block.end(), place), place);
    // At 2048 entries the upper 1024 go to a new block right behind this one, which keeps the
    // blocks in order. They are copied out first, because inserting into m_blocks can invalidate
    // the reference block.
    if (block.size() >= kBlock) {
        std::vector<UploadPlace> upper(block.begin() + static_cast<std::ptrdiff_t>(kBlock / 2), block.end());
        block.resize(kBlock / 2);
        m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(at) + 1, std::move(upper));
    }
}

bool UploadList::remove(const UploadPlace& place)
{
    if (m_blocks.empty())
        return false;
    std::size_t at = blockOf(place);
    auto& block = m_blocks[at];
    auto found = std::lower_bound(block.begin(), block.end(), place);
    if (found == block.end() || !(*found == place))
        return false;
    block.erase(found);
    --m_size;
    dropIfEmpty(at);
    return true;
}

bool UploadList::removeId(int64_t id)
{
    // Without the rank the order gives no hint where an id stands, so this looks at entry after
    // entry.
    for (std::size_t at = 0; at < m_blocks.size(); ++at) {
        auto& block = m_blocks[at];
        auto found =
            std::find_if(block.begin(), block.end(), [id](const UploadPlace& place) { return place.id() == id; });
        if (found != block.end()) {
            block.erase(found);
            --m_size;
            dropIfEmpty(at);
            return true;
        }
    }
    return false;
}

void UploadList::dropIfEmpty(std::size_t block)
{
    if (m_blocks[block].empty())
        m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(block));
}

std::vector<int64_t> UploadList::slice(int64_t start, int64_t count) const
{
    std::vector<int64_t> ids;
    if (start < 0 || count <= 0)
        return ids;
    auto skip = static_cast<std::size_t>(start);
    for (const auto& block : m_blocks) {
        // Whole blocks are passed by their size: with two blocks of 1024, start 1500 leaves a skip
        // of 476 into the second.
        if (skip >= block.size()) {
            skip -= block.size();
            continue;
        }
        for (std::size_t at = skip; at < block.size() && static_cast<int64_t>(ids.size()) < count; ++at)
            ids.push_back(block[at].id());
        skip = 0;
        if (static_cast<int64_t>(ids.size()) == count)
            break;
    }
    return ids;
}

} // namespace seedservice
