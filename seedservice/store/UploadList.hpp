#pragma once

#include <cstdint>
#include <vector>

namespace seedservice {

// One upload's place in a list: by rank, then by order; order is the id, negated where newer comes first.
struct UploadPlace {
    int64_t rank = 0;
    int64_t order = 0;

    int64_t id() const { return order < 0 ? -order : order; }
    friend bool operator<(const UploadPlace& a, const UploadPlace& b)
    {
        return a.rank != b.rank ? a.rank < b.rank : a.order < b.order;
    }
    friend bool operator==(const UploadPlace& a, const UploadPlace& b) = default;
};

// The uploads of one list in their order, in blocks of at most a few thousand, so that an upload changing
// its place moves a block's worth of entries rather than the whole list, and a page anywhere in it is found
// by counting blocks.
class UploadList {
public:
    UploadList() = default;
    explicit UploadList(std::vector<UploadPlace> places);

    int64_t size() const { return m_size; }
    void insert(const UploadPlace& place);
    // Whether it was there to take out.
    bool remove(const UploadPlace& place);
    // Takes out the upload wherever it is, for when its place is not known; whether it was there.
    bool removeId(int64_t id);
    // The ids of count uploads from start, fewer at the end of the list.
    std::vector<int64_t> slice(int64_t start, int64_t count) const;

private:
    static constexpr std::size_t kBlock = 2048;
    // The block that holds the place, or would.
    std::size_t blockOf(const UploadPlace& place) const;
    void dropIfEmpty(std::size_t block);

    std::vector<std::vector<UploadPlace>> m_blocks;
    int64_t m_size = 0;
};

} // namespace seedservice
