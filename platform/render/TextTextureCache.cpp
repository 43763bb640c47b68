#include "platform/render/TextTextureCache.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>

namespace wk {

TextTextureCache::TextTextureCache(SDL_Renderer* renderer, FontLibrary& fonts, std::size_t capacity)
    : m_renderer(renderer)
    , m_fonts(fonts)
    , m_capacity(std::max<std::size_t>(1, capacity))
{
}

TextTextureCache::~TextTextureCache()
{
    for (auto& entry : m_entries)
        if (entry.line.texture)
            SDL_DestroyTexture(entry.line.texture);
}

TextTextureCache::Line TextTextureCache::get(const FontSpec& font, const std::string& line, Color color)
{
    Key key{font, line, (std::uint32_t{color.r} << 16) | (std::uint32_t{color.g} << 8) | color.b};
    auto found = m_index.find(key);
    if (found != m_index.end()) {
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        return found->second->line;
    }
    if (m_entries.size() >= m_capacity) {
        Entry& oldest = m_entries.back();
        if (oldest.line.texture)
            SDL_DestroyTexture(oldest.line.texture);
        m_index.erase(oldest.key);
        m_entries.pop_back();
    }
    Line rendered = render(key);
    m_entries.push_front(Entry{key, rendered});
    m_index.emplace(std::move(key), m_entries.begin());
    return rendered;
}

TextTextureCache::Line TextTextureCache::render(const Key& key)
{
    TTF_Font* font = m_fonts.font(key.font);
    if (!font || key.line.empty())
        return {};
    SDL_Color ink{static_cast<Uint8>(key.rgb >> 16), static_cast<Uint8>(key.rgb >> 8), static_cast<Uint8>(key.rgb), 255};
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, key.line.c_str(), ink);
    if (!surface)
        return {};
    Line line{SDL_CreateTextureFromSurface(m_renderer, surface), surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (line.texture)
        SDL_SetTextureBlendMode(line.texture, SDL_BLENDMODE_BLEND);
    return line;
}

} // namespace wk
