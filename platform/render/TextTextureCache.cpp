/*
 * Looks up a line of text by font, words and colour, and renders it only on a miss. A list in
 * order of last use and a map into that list hold the same entries and change together. A hit
 * moves its entry to the front; a miss renders, drops entries from the back to make room, then
 * adds the new one. The frame number stamped on an entry decides whether it may be dropped.
 */
#include "platform/render/TextTextureCache.hpp"

#include "platform/render/DrawCommand.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

namespace wk {
namespace {

// What an entry weighs: its texture's pixels, and its key and bookkeeping, so lines that could not be
// rendered are bounded too.
std::size_t entryBytes(const std::string& line, const TextTextureCache::Line& rendered)
{
    constexpr std::size_t kBytesPerPixel = 4;
    constexpr std::size_t kBookkeeping = 128;
    auto pixels = static_cast<std::size_t>(rendered.width) * static_cast<std::size_t>(rendered.height);
    // A 200 by 20 texture weighs 16000 bytes plus the line's length and 128; without a texture
    // only the last two count.
    return (rendered.texture ? pixels * kBytesPerPixel : 0) + line.size() + kBookkeeping;
}

} // namespace

TextTextureCache::TextTextureCache(SDL_Renderer* renderer, FontLibrary& fonts, std::size_t budgetBytes,
                                   TextureAtlas* atlas)
    : m_renderer(renderer)
    , m_fonts(fonts)
    , m_atlas(atlas)
    , m_budget(budgetBytes)
{}

// Lines in the atlas are released to it here, so the atlas has to outlive the cache.
TextTextureCache::~TextTextureCache() { clear(); }

void TextTextureCache::destroy(const Line& line)
{
    if (line.placement && m_atlas)
        m_atlas->release(line.placement);
    else if (line.texture)
        SDL_DestroyTexture(line.texture);
}

void TextTextureCache::clear()
{
    for (auto& entry : m_entries)
        destroy(entry.line);
    m_entries.clear();
    m_index.clear();
    m_bytes = 0;
}

TextTextureCache::Line TextTextureCache::get(const FontSpec& font, const std::string& line, Color color)
{
    // Alpha is left out of the key, so one line fading in or out stays a single entry. Red 255,
    // green 128, blue 0 becomes 0xFF8000.
    Key key{font, line, (std::uint32_t{color.r} << 16) | (std::uint32_t{color.g} << 8) | color.b};
    auto found = m_index.find(key);
    if (found != m_index.end()) {
        // Splicing moves the node without copying it, so the iterator held in the index stays
        // valid.
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        found->second->drawnInFrame = m_frame;
        return found->second->line;
    }
    Line rendered = render(key);
    std::size_t bytes = entryBytes(key.line, rendered);
    // The oldest line drawn in this frame means every line left is on show.
    while (!m_entries.empty() && m_entries.back().drawnInFrame != m_frame && m_bytes + bytes > m_budget)
        dropOldest();
    // A line that failed to render is stored too, so it is not tried again at every draw. The
    // entry copies the key before the index takes it by move below.
    m_entries.push_front(Entry{key, rendered, bytes, m_frame});
    m_bytes += bytes;
    m_index.emplace(std::move(key), m_entries.begin());
    return rendered;
}

void TextTextureCache::dropOldest()
{
    Entry& oldest = m_entries.back();
    destroy(oldest.line);
    m_bytes -= oldest.bytes;
    // The key lives in the entry, so the index has to let go of it before the entry is popped.
    m_index.erase(oldest.key);
    m_entries.pop_back();
}

TextTextureCache::Line TextTextureCache::render(const Key& key)
{
    TTF_Font* font = m_fonts.font(key.font);
    if (!font || key.line.empty())
        return {};
    SDL_Color ink{static_cast<Uint8>(key.rgb >> 16), static_cast<Uint8>(key.rgb >> 8), static_cast<Uint8>(key.rgb),
                  255};
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, key.line.c_str(), ink);
    if (!surface)
        return {};
    Line line{nullptr, surface->w, surface->h, 0, SDL_Rect{0, 0, surface->w, surface->h}, surface->w, surface->h, {}};
    if (AtlasPlacement placed = m_atlas ? m_atlas->add(surface) : AtlasPlacement{}) {
        line.texture = placed.texture;
        line.serial = placed.serial;
        line.source = placed.source;
        line.textureWidth = placed.pageWidth;
        line.textureHeight = placed.pageHeight;
        line.placement = placed;
    } else {
        // Reached without an atlas, or when the atlas returned no placement.
        line.texture = SDL_CreateTextureFromSurface(m_renderer, surface);
        line.serial = nextTextureSerial();
        if (line.texture)
            SDL_SetTextureBlendMode(line.texture, SDL_BLENDMODE_BLEND);
    }
    SDL_FreeSurface(surface);
    return line;
}

} // namespace wk
