#pragma once

#include <cstdint>

namespace wk {

// The paging arithmetic of a seed list: which page to read next, whether "Load more" is offered and what
// `startp`/`popp` become. `numrows` is the row count of the platform's whole table.
class Paging {
public:
    static constexpr std::int64_t kFirstPageLimit = 50;
    static constexpr std::int64_t kMoreLimit = 25;

    Paging(std::int64_t startp, std::int64_t popp, std::int64_t numrows)
        : m_offset(startp)
        , m_limit(popp == 0 ? kFirstPageLimit : popp)
        , m_numrows(numrows)
    {}

    std::int64_t offset() const { return m_offset; }
    // The page size asked for, before the numrows rule: what `popp` holds after "Load more".
    std::int64_t pageSize() const { return m_limit; }
    // The limit of the next page read; raised to numrows when fewer rows than that remain, so the rest
    // of the list comes in one page.
    std::int64_t limit() const { return m_numrows - m_rowsShown < m_limit ? m_numrows : m_limit; }

    // Records the rows that the page read at offset()/limit() returned.
    void pageRead(std::int64_t rows)
    {
        m_lastLimit = limit();
        m_rowsShown += rows;
    }
    // Moves to the page after the one read last; its offset and limit are then startp and popp.
    void loadMore()
    {
        m_offset += m_lastLimit;
        m_limit = kMoreLimit;
    }

    std::int64_t rowsShown() const { return m_rowsShown; }
    bool offersLoadMore(std::int64_t total) const { return m_rowsShown != total; }

    // What `startp` and `popp` become when a seed is opened: a list built again reads every shown row
    // in one page.
    std::int64_t startpOnOpen() const { return 0; }
    std::int64_t poppOnOpen() const { return m_rowsShown >= kFirstPageLimit ? m_rowsShown : 0; }

private:
    std::int64_t m_offset;
    std::int64_t m_limit;
    std::int64_t m_numrows;
    std::int64_t m_rowsShown = 0;
    std::int64_t m_lastLimit = 0;
};

} // namespace wk
