#pragma once

#include "platform/core/WorkAhead.hpp"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace wk {

inline const std::string kSystemFont = "Helvetica";
inline const std::string kSystemFontBold = "Helvetica-Bold";

// A typeface by name (as screens name it, e.g. "Delicious-Heavy") and a size in points.
struct FontSpec {
    std::string face = kSystemFont;
    float size = 14;

    auto operator<=>(const FontSpec&) const = default;
};

// Finds installed faces for typeface names through fontconfig and opens them at the drawing scale.
// Measuring and drawing use the same fonts, so a measured text is exactly the drawn one.
class FontLibrary {
public:
    // Fonts are opened at size x contentScale pixels; measurements come back in points.
    explicit FontLibrary(int contentScale);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    int contentScale() const { return m_scale; }
    // The installed font file for a typeface name; never fails (fontconfig falls back).
    std::filesystem::path resolveFace(const std::string& face);
    // Finds these faces' files on a helper thread, fontconfig's start included, for a caller with other work
    // to do before it measures text. The first face asked for waits for them.
    void resolveFacesAhead(std::vector<std::string> faces);
    // The open font for drawing, at size x contentScale pixels; null only when no face could be opened.
    TTF_Font* font(const FontSpec& face);

    float lineHeight(const FontSpec& face);
    float measureWidth(const FontSpec& face, std::string_view text);
    // Greedy word wrap within maxWidth points; "\n" always breaks and a word wider than a line is broken
    // between characters. maxWidth <= 0 only splits at "\n".
    std::vector<std::string> wrap(const FontSpec& face, std::string_view text, float maxWidth);

private:
    // The longest start of `word`, in bytes and at least one character, that fits within maxWidth.
    std::size_t fittingPrefix(const FontSpec& face, std::string_view word, float maxWidth);

    // Keeps what was found ahead.
    void takeFacesAhead();

    int m_scale;
    std::map<std::string, std::filesystem::path> m_faces;
    WorkAhead<std::map<std::string, std::filesystem::path>> m_facesAhead;
    std::map<FontSpec, TTF_Font*> m_fonts;
};

} // namespace wk
