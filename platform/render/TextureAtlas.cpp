/*
 * Packs pictures into square textures and hands out placements that say where each one landed.
 * add() tries the pages in order and makes a new one only when none has room. release() merely
 * queues a place, since commands already recorded may still sample it; finishFrame() then frees
 * the queued places and must run after the frame is drawn. Pages are matched by id, so a release
 * that outlives its page finds nothing.
 */
#include "platform/render/TextureAtlas.hpp"

#include "platform/render/DrawCommand.hpp"

#include <SDL2/SDL.h>

#include <algorithm>

namespace wk {

TextureAtlas::TextureAtlas(SDL_Renderer* renderer, int pageSize)
    : m_renderer(renderer)
    , m_pageSize(pageSize)
{}

TextureAtlas::~TextureAtlas() { reset(); }

TextureAtlas::Page* TextureAtlas::newPage()
{
    SDL_Texture* texture =
        SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, m_pageSize, m_pageSize);
    if (!texture)
        return nullptr;
    // A new texture's pixels are undefined; what lies between pictures must show nothing.
    std::vector<Uint32> clear(static_cast<std::size_t>(m_pageSize) * static_cast<std::size_t>(m_pageSize), 0);
    SDL_UpdateTexture(texture, nullptr, clear.data(), m_pageSize * 4);
    std::vector<Uint32> white(static_cast<std::size_t>(kWhite.w * kWhite.h), 0xFFFFFFFFu);
    SDL_UpdateTexture(texture, &kWhite, white.data(), kWhite.w * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    // Ids start at 1, leaving 0 for no placement, and reset() does not rewind them, so an old
    // placement cannot match a newer page.
    auto page = std::make_unique<Page>(Page{texture, ++m_lastPageId, ShelfPacker(m_pageSize, m_pageSize), 0});
    empty(*page);
    m_pages.push_back(std::move(page));
    return m_pages.back().get();
}

void TextureAtlas::empty(Page& page)
{
    page.packer.clear();
    // Reserved before any picture, so the white block written by newPage() is not handed out. The
    // texture itself is left alone: old pixels stay until upload() writes over them. The block is
    // not counted in placed.
    page.packer.place(kWhite.w, kWhite.h);
    page.placed = 0;
}

AtlasPlacement TextureAtlas::add(SDL_Surface* picture)
{
    if (!picture || picture->w <= 0 || picture->h <= 0)
        return {};
    // Padding goes on both sides: a 100 by 20 picture takes 102 by 22, and on a 1024 page the
    // largest side that fits is 1022.
    int width = picture->w + 2 * kPadding;
    int height = picture->h + 2 * kPadding;
    if (width > m_pageSize || height > m_pageSize)
        return {};
    Page* page = nullptr;
    std::optional<SDL_Rect> padded;
    for (auto& candidate : m_pages)
        if ((padded = candidate->packer.place(width, height))) {
            page = candidate.get();
            break;
        }
    if (!page && (page = newPage()))
        padded = page->packer.place(width, height);
    if (!page || !padded)
        return {};
    if (!upload(*page, *padded, picture)) {
        // The place goes back at once rather than through the queue, as no placement for it was
        // handed out.
        page->packer.free(*padded);
        return {};
    }
    ++page->placed;
    SDL_Rect source{padded->x + kPadding, padded->y + kPadding, picture->w, picture->h};
    return AtlasPlacement{page->texture, page->id, nextTextureSerial(), source, m_pageSize, m_pageSize};
}

bool TextureAtlas::upload(Page& page, const SDL_Rect& padded, SDL_Surface* picture)
{
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb)
        return false;
    std::vector<Uint32> pixels(static_cast<std::size_t>(padded.w) * static_cast<std::size_t>(padded.h));
    SDL_LockSurface(argb);
    // Each padding pixel repeats the nearest pixel of the picture.
    for (int y = 0; y < padded.h; ++y) {
        // With a padding of 1 and a picture 20 high, rows 0 and 1 both read picture row 0, and
        // rows 20 and 21 both read row 19.
        int fromY = std::clamp(y - kPadding, 0, argb->h - 1);
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + fromY * argb->pitch);
        for (int x = 0; x < padded.w; ++x)
            pixels[static_cast<std::size_t>(y * padded.w + x)] = row[std::clamp(x - kPadding, 0, argb->w - 1)];
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return SDL_UpdateTexture(page.texture, &padded, pixels.data(), padded.w * 4) == 0;
}

void TextureAtlas::release(const AtlasPlacement& placement)
{
    if (placement.page == 0)
        return;
    // Rebuilds the rectangle add() got from the packer, as the placement holds only the picture's
    // own: a source at 5,1 of 100 by 20 gives 4,0 of 102 by 22.
    SDL_Rect padded{placement.source.x - kPadding, placement.source.y - kPadding, placement.source.w + 2 * kPadding,
                    placement.source.h + 2 * kPadding};
    m_released.emplace_back(placement.page, padded);
}

void TextureAtlas::finishFrame()
{
    for (const auto& [id, padded] : m_released) {
        auto page = std::find_if(m_pages.begin(), m_pages.end(), [id = id](const auto& p) { return p->id == id; });
        if (page == m_pages.end())
            continue;
        (*page)->packer.free(padded);
        // Zero means only the white block is left on the page.
        if (--(*page)->placed > 0)
            continue;
        // An empty page is started afresh; one is kept for what comes next, the others go.
        if (m_pages.size() > 1) {
            SDL_DestroyTexture((*page)->texture);
            m_pages.erase(page);
        } else {
            empty(**page);
        }
    }
    m_released.clear();
}

void TextureAtlas::reset()
{
    for (auto& page : m_pages)
        SDL_DestroyTexture(page->texture);
    m_pages.clear();
    m_released.clear();
}

} // namespace wk
