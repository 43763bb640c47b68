#pragma once

#include "platform/display/FontLibrary.hpp"
#include "platform/display/Geometry.hpp"
#include "platform/render/TextureAtlas.hpp"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>

struct SDL_Renderer;
struct SDL_Texture;

namespace wk {

// Lines of text rendered once into textures of one renderer. The cache is bounded by the bytes its textures
// take, not by their count, since a long line at 2x weighs a hundred short ones; the least recently drawn
// lines go first, so stepping through page after page of new texts keeps memory flat. Lines drawn in the
// current frame always stay, so a frame with more text than the budget costs memory, not a render a line.
// Given an atlas, lines are placed in its pages, each line in a texture of its own only when it does not fit.
class TextTextureCache {
public:
    struct Line {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        // Tells these pixels apart from any others, also from ones made later at the same place.
        std::uint64_t serial = 0;
        // Where the line is in the texture, and the texture's size.
        SDL_Rect source{};
        int textureWidth = 0;
        int textureHeight = 0;
        // The line's place when it is in the atlas.
        AtlasPlacement placement;
    };

    TextTextureCache(SDL_Renderer* renderer, FontLibrary& fonts, std::size_t budgetBytes,
                     TextureAtlas* atlas = nullptr);
    ~TextTextureCache();
    TextTextureCache(const TextTextureCache&) = delete;
    TextTextureCache& operator=(const TextTextureCache&) = delete;

    // The line in the font and colour (its alpha is left to the caller); no texture when it cannot be rendered.
    Line get(const FontSpec& font, const std::string& line, Color color);
    // Lines drawn before now may go to make room.
    void startFrame() { ++m_frame; }
    // Forgets every line (their textures were lost with the renderer's).
    void clear();
    std::size_t size() const { return m_entries.size(); }
    std::size_t bytes() const { return m_bytes; }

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
        std::size_t bytes = 0;
        std::uint64_t drawnInFrame = 0;
    };

    Line render(const Key& key);
    void dropOldest();
    void destroy(const Line& line);

    SDL_Renderer* m_renderer;
    FontLibrary& m_fonts;
    TextureAtlas* m_atlas;
    std::size_t m_budget;
    std::size_t m_bytes = 0;
    std::uint64_t m_frame = 0;
    // Most recently drawn first.
    std::list<Entry> m_entries;
    std::map<Key, std::list<Entry>::iterator> m_index;
};

} // namespace wk
