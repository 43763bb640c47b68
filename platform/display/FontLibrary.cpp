/*
 * Turns typeface names into open SDL_ttf fonts and measures and wraps text with them. A name goes
 * through patternFor and fontconfig to a file path, which resolveFace caches; font() opens that
 * file at the scaled pixel size and caches the handle per face and size. The measuring methods go
 * through font() and divide pixel results by the scale, so callers see points. Paths found on the
 * helper thread stay in m_facesAhead until takeFacesAhead merges them, so the helper never touches
 * the caches.
 */
#include "platform/display/FontLibrary.hpp"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace wk {
namespace {

// The typefaces the screens name, mapped to faces that Debian installs. fontconfig takes them as aliases,
// so a machine that does have the named face uses it.
constexpr const char* kAliases = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same"><family>Helvetica</family><prefer><family>Liberation Sans</family><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>Helvetica Neue</family><prefer><family>Liberation Sans</family><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>Delicious</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>Noteworthy</family><prefer><family>DejaVu Serif</family><family>DejaVu Sans</family></prefer></alias>
</fontconfig>
)";

// PostScript-style names ("Delicious-Heavy") become fontconfig patterns ("Delicious:weight=heavy").
std::string patternFor(const std::string& face)
{
    struct Style {
        const char* suffix;
        const char* pattern;
    };
    // The first matching suffix is cut off and its pattern appended: "Helvetica-Bold" loses five
    // characters and becomes "Helvetica:weight=bold". A name with none of these endings goes to
    // fontconfig unchanged.
    static constexpr Style kStyles[] = {
        {"-Heavy", ":weight=heavy"},  {"-Bold", ":weight=bold"},    {"-Roman", ":weight=regular"},
        {" Italic", ":slant=italic"}, {"-Italic", ":slant=italic"},
    };
    for (auto& style : kStyles) {
        std::string suffix = style.suffix;
        // The strict size test leaves a name that is nothing but a suffix alone, since cutting it
        // would give a pattern with no family.
        if (face.size() > suffix.size() && face.ends_with(suffix))
            return face.substr(0, face.size() - suffix.size()) + style.pattern;
    }
    return face;
}

FcConfig* sharedConfig()
{
    // A static initializer runs once even when the helper thread and the caller arrive together:
    // the second waits, so neither matches before the aliases are loaded.
    static FcConfig* config = [] {
        FcInit();
        FcConfig* c = FcConfigGetCurrent();
        FcConfigParseAndLoadFromMemory(c, reinterpret_cast<const FcChar8*>(kAliases), FcTrue);
        return c;
    }();
    return config;
}

// fontconfig's own lookup, safe on any thread.
std::filesystem::path findFace(const std::string& face)
{
    FcConfig* config = sharedConfig();
    std::filesystem::path file;
    if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(patternFor(face).c_str()))) {
        // Both substitutions have to come before the match: the first applies the configured
        // rules, the aliases above among them, and the second fills in properties the name left
        // unset.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* path = nullptr;
            // The string belongs to `match`, so it is copied into `file` before the pattern is
            // destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
                file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    return file;
}

} // namespace

FontLibrary::FontLibrary(int contentScale)
    : m_scale(contentScale)
{
    if (!TTF_WasInit())
        TTF_Init();
}

FontLibrary::~FontLibrary()
{
    // font() stores null for a face that could not be opened, so null entries are skipped here.
    for (auto& [face, font] : m_fonts)
        if (font)
            TTF_CloseFont(font);
}

std::filesystem::path FontLibrary::resolveFace(const std::string& face)
{
    // Merging comes before the lookup; otherwise a face the helper is already finding would be
    // searched for a second time.
    takeFacesAhead();
    auto cached = m_faces.find(face);
    if (cached != m_faces.end())
        return cached->second;
    return m_faces.emplace(face, findFace(face)).first->second;
}

void FontLibrary::resolveFacesAhead(std::vector<std::string> faces)
{
    // Collects an earlier batch first, so its results are kept before the next one starts.
    takeFacesAhead();
    // The lambda owns its list of names and fills a map of its own, so it shares no member with
    // the calling thread.
    m_facesAhead.start([faces = std::move(faces)] {
        std::map<std::string, std::filesystem::path> found;
        for (const std::string& face : faces)
            found.emplace(face, findFace(face));
        return found;
    });
}

void FontLibrary::takeFacesAhead()
{
    // merge leaves entries already in m_faces as they are, so a face resolved earlier keeps its
    // path.
    if (auto found = m_facesAhead.take())
        m_faces.merge(*found);
}

TTF_Font* FontLibrary::font(const FontSpec& face)
{
    auto it = m_fonts.find(face);
    if (it != m_fonts.end())
        return it->second;
    // Size 14 at scale 2 opens at 28 pixels; size 0.2 at scale 1 rounds to 0 and is raised to 1.
    int pixels = std::max(1, static_cast<int>(std::lround(face.size * static_cast<float>(m_scale))));
    auto file = resolveFace(face.face);
    TTF_Font* opened = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), pixels);
    if (!opened)
        std::fprintf(stderr, "no font for \"%s\": %s\n", face.face.c_str(), TTF_GetError());
    // A failure is cached as null too, so the message appears once per face and size and the open
    // is not retried.
    m_fonts.emplace(face, opened);
    return opened;
}

float FontLibrary::lineHeight(const FontSpec& face)
{
    TTF_Font* f = font(face);
    // Without a font the line height is estimated from the size, so layout still advances: 14
    // points give 16.8.
    return f ? static_cast<float>(TTF_FontLineSkip(f)) / static_cast<float>(m_scale) : face.size * 1.2f;
}

float FontLibrary::measureWidth(const FontSpec& face, std::string_view text)
{
    TTF_Font* f = font(face);
    if (!f || text.empty())
        return 0;
    int w = 0;
    int h = 0;
    // SDL_ttf needs a terminated string, which a view into a longer text does not provide.
    std::string line(text);
    TTF_SizeUTF8(f, line.c_str(), &w, &h);
    return static_cast<float>(w) / static_cast<float>(m_scale);
}

std::size_t FontLibrary::fittingPrefix(const FontSpec& face, std::string_view word, float maxWidth)
{
    // Cut points lie between UTF-8 characters; the first character always stays, so every line makes progress.
    auto cutAtOrAfter = [word](std::size_t at) {
        // UTF-8 continuation bytes have the top bits 10, so a cut landing inside a character moves
        // forward to its end: byte 1 of a two-byte character becomes 2.
        while (at < word.size() && (static_cast<unsigned char>(word[at]) & 0xC0) == 0x80)
            ++at;
        return std::min(at, word.size());
    };
    auto fits = [&](std::size_t cut) { return measureWidth(face, word.substr(0, cut)) <= maxWidth; };
    std::size_t good = cutAtOrAfter(1);
    // Doubling first, so only starts up to twice the fitting length are measured and breaking a word of any
    // length costs what its lines cost.
    std::size_t bad = word.size();
    // From here `good` is a cut that fits, or the first character, and `bad` becomes one that does
    // not. For a 100-byte ASCII word of which 11 bytes fit, good goes 1, 2, 4, 8 and 16 fails; the
    // halving then tries 12, 10 and 11, and returns 11.
    while (good < word.size()) {
        std::size_t next = cutAtOrAfter(good * 2);
        if (!fits(next)) {
            bad = next;
            break;
        }
        good = next;
    }
    if (good >= word.size())
        return good;
    while (true) {
        std::size_t mid = cutAtOrAfter(good + (bad - good) / 2);
        // When `bad` is one byte past `good`, halving gives `good` again; stepping to the next
        // boundary reaches `bad` and ends the loop.
        if (mid <= good)
            mid = cutAtOrAfter(good + 1);
        if (mid >= bad)
            return good;
        if (fits(mid))
            good = mid;
        else
            bad = mid;
    }
}

std::vector<std::string> FontLibrary::wrap(const FontSpec& face, std::string_view text, float maxWidth)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // One pass per paragraph. Empty text gives one empty line, and a trailing "\n" adds an empty
    // last line: "a\n" becomes "a" and "".
    while (true) {
        std::size_t end = text.find('\n', start);
        std::string_view paragraph = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        if (maxWidth <= 0) {
            lines.emplace_back(paragraph);
        } else {
            std::string line;
            std::size_t pos = 0;
            while (true) {
                std::size_t space = paragraph.find(' ', pos);
                std::string_view word = paragraph.substr(pos, space == paragraph.npos ? paragraph.npos : space - pos);
                bool wordStartsLine = line.empty();
                // Two spaces in a row give an empty word, which adds a space to a line already
                // begun but vanishes at the start of one.
                std::string candidate = wordStartsLine ? std::string(word) : line + " " + std::string(word);
                if (wordStartsLine || measureWidth(face, candidate) <= maxWidth) {
                    line = std::move(candidate);
                } else {
                    lines.push_back(std::move(line));
                    line = std::string(word);
                    // The word now stands alone on a fresh line, so the check below must also
                    // consider breaking it.
                    wordStartsLine = true;
                }
                // A word wider than the whole line is broken where it reaches the edge.
                if (wordStartsLine && measureWidth(face, line) > maxWidth) {
                    std::string_view rest = line;
                    // `rest` views into `line`, which must stay unchanged until the loop ends. If
                    // four characters fit, "abcdefghij" yields "abcd" and "efgh", and "ij" stays
                    // open for the words that follow.
                    for (std::size_t cut; (cut = fittingPrefix(face, rest, maxWidth)) < rest.size();) {
                        lines.emplace_back(rest.substr(0, cut));
                        rest.remove_prefix(cut);
                    }
                    line = std::string(rest);
                }
                if (space == paragraph.npos)
                    break;
                pos = space + 1;
            }
            lines.push_back(std::move(line));
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

} // namespace wk
