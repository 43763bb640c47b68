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
    return (rendered.texture ? pixels * kBytesPerPixel : 0) + line.size() + kBookkeeping;
}

} // namespace

TextTextureCache::TextTextureCache(SDL_Renderer* renderer, FontLibrary& fonts, std::size_t budgetBytes)
    : m_renderer(renderer)
    , m_fonts(fonts)
    , m_budget(budgetBytes)
{}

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
        found->second->drawnInFrame = m_frame;
        return found->second->line;
    }
    Line rendered = render(key);
    std::size_t bytes = entryBytes(key.line, rendered);
    // The oldest line drawn in this frame means every line left is on show.
    while (!m_entries.empty() && m_entries.back().drawnInFrame != m_frame && m_bytes + bytes > m_budget)
        dropOldest();
    m_entries.push_front(Entry{key, rendered, bytes, m_frame});
    m_bytes += bytes;
    m_index.emplace(std::move(key), m_entries.begin());
    return rendered;
}

void TextTextureCache::dropOldest()
{
    Entry& oldest = m_entries.back();
    if (oldest.line.texture)
        SDL_DestroyTexture(oldest.line.texture);
    m_bytes -= oldest.bytes;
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
    Line line{SDL_CreateTextureFromSurface(m_renderer, surface), surface->w, surface->h, nextTextureSerial()};
    SDL_FreeSurface(surface);
    if (line.texture)
        SDL_SetTextureBlendMode(line.texture, SDL_BLENDMODE_BLEND);
    return line;
}

} // namespace wk
