#pragma once

#include "platform/display/FontLibrary.hpp"
#include "platform/display/Geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>

struct SDL_Renderer;
struct SDL_Texture;

namespace wk {

// Lines of text rendered once into textures of one renderer. The least recently drawn line goes first
// when the cache is full, so a long scroll through many texts keeps memory bounded.
class TextTextureCache {
public:
    struct Line {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
    };

    TextTextureCache(SDL_Renderer* renderer, FontLibrary& fonts, std::size_t capacity);
    ~TextTextureCache();
    TextTextureCache(const TextTextureCache&) = delete;
    TextTextureCache& operator=(const TextTextureCache&) = delete;

    // The line in the font and colour (its alpha is left to the caller); no texture when it cannot be rendered.
    Line get(const FontSpec& font, const std::string& line, Color color);
    std::size_t size() const { return m_entries.size(); }

private:
    struct Key {
        FontSpec font;
        std::string line;
        std::uint32_t rgb = 0;

        auto operator<=>(const Key&) const = default;
    };
    struct Entry {
        Key key;
        Line line;
    };

    Line render(const Key& key);

    SDL_Renderer* m_renderer;
    FontLibrary& m_fonts;
    std::size_t m_capacity;
    // Most recently drawn first.
    std::list<Entry> m_entries;
    std::map<Key, std::list<Entry>::iterator> m_index;
};

} // namespace wk
