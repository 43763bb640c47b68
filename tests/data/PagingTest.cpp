/*
 * Checks the offsets and limits with which Paging walks a list: a first page of up to 50 rows,
 * then 25 for each "Load more". readPages() plays the list screen, and pageRead() must follow each
 * read so that Paging knows how many rows came. The values from startpOnOpen() and poppOnOpen()
 * rebuild the shown list in a new Paging.
 */
#include "data/Paging.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace wk {
namespace {

// Reads pages from a list of `total` rows as a list screen does, `loads` times "Load more".
std::vector<std::pair<std::int64_t, std::int64_t>> readPages(Paging& paging, std::int64_t total, int loads)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> pages; // first and last row shown, from 1
    for (int i = 0; i <= loads; ++i) {
        if (i > 0)
            paging.loadMore();
        // Gives what a query with this offset and limit would return: of 120 rows, offset 100 and
        // limit 25 leave 20.
        std::int64_t rows = std::clamp<std::int64_t>(total - paging.offset(), 0, paging.limit());
        pages.emplace_back(paging.offset() + 1, paging.offset() + rows);
        paging.pageRead(rows);
    }
    return pages;
}

TEST(Paging, ListOf120LoadsThreeMorePagesThenStops)
{
    Paging paging(0, 0, 120);
    auto pages = readPages(paging, 120, 3);
    using Pages = std::vector<std::pair<std::int64_t, std::int64_t>>;
    EXPECT_EQ(pages, (Pages{{1, 50}, {51, 75}, {76, 100}, {101, 120}}));
    EXPECT_FALSE(paging.offersLoadMore(120));
    EXPECT_EQ(paging.pageSize(), 25);
}

TEST(Paging, OpeningASeedKeepsEveryShownRowForTheReturn)
{
    Paging shown(0, 0, 120);
    readPages(shown, 120, 2);
    EXPECT_TRUE(shown.offersLoadMore(120));
    EXPECT_EQ(shown.offset(), 75);
    EXPECT_EQ(shown.startpOnOpen(), 0);
    // Two loads end at offset 75 with 25 rows read, so 75 + 25 = 100 rows are on show.
    EXPECT_EQ(shown.poppOnOpen(), 100);

    Paging back(shown.startpOnOpen(), shown.poppOnOpen(), 120);
    // The return reads those 100 rows as one page instead of three.
    EXPECT_EQ(readPages(back, 120, 0), (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 100}}));
}

TEST(Paging, ShortAndEmptyLists)
{
    Paging thirty(0, 0, 30);
    EXPECT_EQ(thirty.limit(), 30);
    readPages(thirty, 30, 0);
    EXPECT_FALSE(thirty.offersLoadMore(30));
    // With no more than the first page shown there is nothing extra to restore, so the value is 0.
    EXPECT_EQ(thirty.poppOnOpen(), 0);

    Paging none(0, 0, 0);
    readPages(none, 0, 0);
    EXPECT_FALSE(none.offersLoadMore(0));
    EXPECT_EQ(none.poppOnOpen(), 0);
}

} // namespace
} // namespace wk
