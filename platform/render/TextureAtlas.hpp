#pragma once

#include "platform/render/ShelfPacker.hpp"

#include <SDL2/SDL_rect.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace wk {

// A picture's place in a page of an atlas.
struct AtlasPlacement {
    SDL_Texture* texture = nullptr;
    // The page's id; 0 for no placement.
    std::uint64_t page = 0;
    // Names these pixels: a place freed and taken again holds another picture under a new serial.
    std::uint64_t serial = 0;
    // The picture in the page, without the padding around it.
    SDL_Rect source{};
    int pageWidth = 0;
    int pageHeight = 0;

    explicit operator bool() const { return texture != nullptr; }
};

// Small pictures and lines of text packed into shared textures (pages) of one renderer, so what a screen
// draws from them can go out in a few calls instead of one per picture. Each picture is padded with a copy
// of its own edge pixels, so a scaled copy never samples a neighbour. Every page holds a block of white
// pixels (kWhite) a filled rectangle can be drawn from, so fills join the pictures' calls.
class TextureAtlas {
public:
    static constexpr int kPadding = 1;
    static constexpr SDL_Rect kWhite{0, 0, 4, 4};

    TextureAtlas(SDL_Renderer* renderer, int pageSize);
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // The picture copied into a page, a new one if none has room; none when it is larger than a page.
    AtlasPlacement add(SDL_Surface* picture);
    // The placement's pixels may be taken once the frame being recorded is drawn (finishFrame).
    void release(const AtlasPlacement& placement);
    void finishFrame();
    // Forgets every page and placement (the renderer lost its textures); releases of older placements are ignored.
    void reset();
    std::size_t pageCount() const { return m_pages.size(); }
    int pageSize() const { return m_pageSize; }

private:
    struct Page {
        SDL_Texture* texture = nullptr;
        std::uint64_t id = 0;
        ShelfPacker packer;
        std::size_t placed = 0;
    };

    Page* newPage();
    void empty(Page& page);
    bool upload(Page& page, const SDL_Rect& padded, SDL_Surface* picture);

    SDL_Renderer* m_renderer;
    int m_pageSize;
    std::uint64_t m_lastPageId = 0;
    std::vector<std::unique_ptr<Page>> m_pages;
    std::vector<std::pair<std::uint64_t, SDL_Rect>> m_released;
};

} // namespace wk
