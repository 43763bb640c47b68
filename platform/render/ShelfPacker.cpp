/*
 * Hands out places in a page of fixed size and takes them back. place() picks or opens a shelf,
 * and placeOn() cuts the rectangle from the left of the first free span that is wide enough.
 * free() returns the span and joins it to its neighbours. Shelves keep their position and height
 * until the last rectangle goes, when clear() starts the page afresh.
 */
#include "platform/render/ShelfPacker.hpp"

#include <algorithm>

namespace wk {

ShelfPacker::ShelfPacker(int width, int height)
    : m_width(width)
    , m_height(height)
{}

std::optional<SDL_Rect> ShelfPacker::placeOn(Shelf& shelf, int width, int height)
{
    for (auto span = shelf.free.begin(); span != shelf.free.end(); ++span) {
        if (span->width < width)
            continue;
        SDL_Rect placed{span->x, shelf.y, width, height};
        span->x += width;
        span->width -= width;
        if (span->width == 0)
            shelf.free.erase(span);
        ++m_placed;
        return placed;
    }
    return std::nullopt;
}

std::optional<SDL_Rect> ShelfPacker::place(int width, int height)
{
    if (width <= 0 || height <= 0 || width > m_width || height > m_height)
        return std::nullopt;
    // The lowest shelf it fits, unless it would waste more than half of it: then a shelf of its own.
    auto fits = [&](const Shelf& shelf, int tallest) { return shelf.height >= height && shelf.height <= tallest; };
    // For a height of 20 the first pass takes shelves 20 to 30 high and then tries to open a new
    // one. Only when the page has no height left for that does the second pass accept taller
    // shelves.
    for (int tallest : {height + height / 2, m_height}) {
        std::vector<Shelf*> candidates;
        for (Shelf& shelf : m_shelves)
            if (fits(shelf, tallest))
                candidates.push_back(&shelf);
        std::sort(candidates.begin(), candidates.end(),
                  [](const Shelf* a, const Shelf* b) { return a->height < b->height; });
        for (Shelf* shelf : candidates)
            if (auto placed = placeOn(*shelf, width, height))
                return placed;
        if (m_nextShelfY + height <= m_height) {
            m_shelves.push_back(Shelf{m_nextShelfY, height, {Span{0, m_width}}});
            m_nextShelfY += height;
            return placeOn(m_shelves.back(), width, height);
        }
    }
    return std::nullopt;
}

void ShelfPacker::free(const SDL_Rect& rect)
{
    auto shelf = std::find_if(m_shelves.begin(), m_shelves.end(), [&](const Shelf& s) { return s.y == rect.y; });
    if (shelf == m_shelves.end())
        return;
    auto& spans = shelf->free;
    auto after = std::lower_bound(spans.begin(), spans.end(), rect.x, [](const Span& s, int x) { return s.x < x; });
    after = spans.insert(after, Span{rect.x, rect.w});
    // With {0, 10} and {30, 70} free, returning x 10 and width 20 joins the right span to give
    // {10, 90}, then the left one to give {0, 100}. Erasing the right span first leaves the
    // iterator valid for the second join.
    if (after + 1 != spans.end() && after->x + after->width == (after + 1)->x) {
        after->width += (after + 1)->width;
        spans.erase(after + 1);
    }
    if (after != spans.begin() && (after - 1)->x + (after - 1)->width == after->x) {
        (after - 1)->width += after->width;
        spans.erase(after);
    }
    if (--m_placed == 0)
        clear();
}

void ShelfPacker::clear()
{
    m_shelves.clear();
    m_nextShelfY = 0;
    m_placed = 0;
}

} // namespace wk
