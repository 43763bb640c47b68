#pragma once

#include <SDL2/SDL_rect.h>

#include <optional>
#include <vector>

namespace wk {

// Places rectangles in a page in rows (shelves) as tall as the first rectangle that opened them. Lines of
// text of one font share a height, so they fill shelves tightly; a freed rectangle's span of its shelf is
// taken again by whatever fits there.
class ShelfPacker {
public:
    ShelfPacker(int width, int height);

    // Where a width x height rectangle goes; none when the page has no room for it.
    std::optional<SDL_Rect> place(int width, int height);
    // The rectangle (as place() gave it) may be placed over again; the page empties when the last one goes.
    void free(const SDL_Rect& rect);
    void clear();
    bool isEmpty() const { return m_placed == 0; }

private:
    struct Span {
        int x = 0;
        int width = 0;
    };
    struct Shelf {
        int y = 0;
        int height = 0;
        // Sorted by x, never touching: neighbours are merged when freed.
        std::vector<Span> free;
    };

    std::optional<SDL_Rect> placeOn(Shelf& shelf, int width, int height);

    int m_width;
    int m_height;
    int m_nextShelfY = 0;
    int m_placed = 0;
    std::vector<Shelf> m_shelves;
};

} // namespace wk
