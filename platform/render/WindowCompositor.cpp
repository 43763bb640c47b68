#include "platform/render/WindowCompositor.hpp"

#include "platform/render/DrawCoverage.hpp"
#include "platform/render/TextureAtlas.hpp"

#include <SDL2/SDL.h>

#include <algorithm>

namespace wk {
namespace {

// The blend a command needs, as a batch sees it: a fill or an atlas picture (opaque where it is copied without
// blending) at full opacity comes out the same blended, so it can share a call with the blended ones.
SDL_BlendMode batchBlend(const DrawCommand& command)
{
    bool sharesPages = command.kind == DrawCommand::Kind::Fill || command.fromAtlas;
    if (sharesPages && command.blend == SDL_BLENDMODE_NONE && command.color.a == 255)
        return SDL_BLENDMODE_BLEND;
    return command.blend;
}

// How many pixels the commands can change, counting each one's own.
double pixelsOf(const DrawCommand* first, const DrawCommand* end)
{
    double pixels = 0;
    for (; first != end; ++first) {
        SDL_Rect covered = coveredBy(*first);
        pixels += static_cast<double>(covered.w) * static_cast<double>(covered.h);
    }
    return pixels;
}

// A copy whose pixels land on the picture's own, one for one: sampling the nearest texel gives the very pixels
// filtering does, at a fraction of a software GL's cost.
bool isOneToOne(const DrawCommand& command)
{
    return command.source.w == command.destination.w && command.source.h == command.destination.h;
}

std::size_t commonStart(const DrawList& a, const DrawList& b)
{
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n].drawsAsSame(b[n]))
        ++n;
    return n;
}

// How many of the last commands the two lists share, at most limit.
std::size_t commonEnd(const DrawList& a, const DrawList& b, std::size_t limit)
{
    std::size_t n = 0;
    while (n < limit && n < a.size() && n < b.size() && a[a.size() - 1 - n].drawsAsSame(b[b.size() - 1 - n]))
        ++n;
    return n;
}

} // namespace

WindowCompositor::WindowCompositor(SDL_Renderer* renderer, int width, int height)
    : m_renderer(renderer)
    , m_width(width)
    , m_height(height)
{}

WindowCompositor::~WindowCompositor()
{
    if (m_kept)
        SDL_DestroyTexture(m_kept);
}

void WindowCompositor::forgetKept()
{
    m_keptBottom.clear();
    m_keptTop.clear();
}

void WindowCompositor::texturesLost()
{
    forgetKept();
    if (m_kept)
        SDL_DestroyTexture(m_kept);
    m_kept = nullptr;
}

void WindowCompositor::draw(const DrawList& commands)
{
    m_calls = 0;
    sampleFor(commands);
    m_used = keptFor(commands);
    if (m_used.bottom + m_used.top > 0) {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        SDL_SetTextureBlendMode(m_kept, SDL_BLENDMODE_NONE);
        SDL_Rect whole{0, 0, m_width, m_height};
        SDL_RenderCopy(m_renderer, m_kept, &whole, &whole);
        ++m_calls;
    }
    drawBatched(m_middle.data(), m_middle.data() + m_middle.size());
    m_lastFrame = commands;
}

void WindowCompositor::sampleFor(const DrawList& commands)
{
    // SDL sets a texture's filter at once, not in its queue of drawing, so one texture samples one way for
    // the whole frame: filtered when any copy of it is scaled.
    m_nearest.clear();
    for (const DrawCommand& command : commands) {
        if (command.kind != DrawCommand::Kind::Copy)
            continue;
        auto entry = m_nearest.emplace(command.texture, true).first;
        entry->second = entry->second && isOneToOne(command);
    }
    // Set only where it changes: the renderer binds the texture for every setting, wanted or not.
    for (auto [texture, nearest] : m_nearest) {
        SDL_ScaleMode wanted = nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
        SDL_ScaleMode now = SDL_ScaleModeLinear;
        if (SDL_GetTextureScaleMode(texture, &now) != 0 || now != wanted)
            SDL_SetTextureScaleMode(texture, wanted);
    }
}

WindowCompositor::Split WindowCompositor::keptFor(const DrawList& commands)
{
    std::size_t n = commands.size();
    Split usable;
    Split held{m_keptBottom.size(), m_keptTop.size()};
    bool holdsAny = m_kept && held.bottom + held.top > 0;
    if (holdsAny && held.bottom + held.top <= n && commonStart(commands, m_keptBottom) == held.bottom &&
        commonEnd(commands, m_keptTop, held.top) == held.top && middleUnder(commands, held, m_middle))
        usable = held;
    else
        middleUnder(commands, Split{}, m_middle);

    // What this frame shares with the last one is kept too, when that saves enough drawing.
    std::size_t shared = commonStart(commands, m_lastFrame);
    Split candidate{shared, commonEnd(commands, m_lastFrame, std::min(n, m_lastFrame.size()) - shared)};
    auto grows = [&] {
        return candidate.bottom >= usable.bottom && candidate.top >= usable.top &&
            candidate.bottom + candidate.top > usable.bottom + usable.top;
    };
    if (!grows())
        return usable;
    if (candidate.top > 0 && !middleUnder(commands, candidate, m_candidateMiddle)) {
        // What changes reaches under the top, which then has to be drawn over it every frame.
        candidate.top = 0;
        if (!grows())
            return usable;
    }
    double gained = pixelsOf(commands.data() + usable.bottom, commands.data() + candidate.bottom) +
        pixelsOf(commands.data() + n - candidate.top, commands.data() + n - usable.top);
    bool keepsNothing = usable.bottom + usable.top == 0;
    if (gained < (keepsNothing ? kLeastKeptScreens : kLeastGrowthScreens) * m_width * m_height)
        return usable;
    if (candidate.top == 0)
        middleUnder(commands, candidate, m_candidateMiddle);
    if (!makeKept(commands, candidate)) {
        middleUnder(commands, Split{}, m_middle);
        return Split{};
    }
    std::swap(m_middle, m_candidateMiddle);
    return candidate;
}

bool WindowCompositor::middleUnder(const DrawList& commands, Split split, DrawList& middle) const
{
    middle.clear();
    const DrawCommand* top = commands.data() + commands.size() - split.top;
    const DrawCommand* end = commands.data() + commands.size();
    // Commands mostly share their clip with the one before, so the last clip's answer is kept.
    SDL_Rect lastClip{};
    SDL_Rect lastOpen{};
    bool known = false;
    SDL_Rect reach{};
    for (const DrawCommand* command = commands.data() + split.bottom; command != top; ++command) {
        DrawCommand drawn = *command;
        if (split.top > 0) {
            if (!known || !SDL_RectEquals(&lastClip, &command->clip)) {
                lastClip = command->clip;
                lastOpen = command->clip;
                // Over and over, since a cover may reach the clip's edge only once another has moved it.
                for (bool moved = true; moved && !SDL_RectEmpty(&lastOpen);) {
                    moved = false;
                    for (const DrawCommand* cover = top; cover != end; ++cover) {
                        if (!hidesWhatIsUnder(*cover))
                            continue;
                        SDL_Rect open = clipOutside(lastOpen, coveredBy(*cover));
                        moved = moved || !SDL_RectEquals(&open, &lastOpen);
                        lastOpen = open;
                    }
                }
                known = true;
            }
            drawn.clip = lastOpen;
        }
        SDL_Rect covered = coveredBy(drawn);
        if (SDL_RectEmpty(&covered))
            continue;
        SDL_UnionRect(&reach, &covered, &reach);
        middle.push_back(drawn);
    }
    for (const DrawCommand* command = top; command != end; ++command) {
        SDL_Rect drawnOver = coveredBy(*command);
        if (!SDL_HasIntersection(&reach, &drawnOver))
            continue;
        for (const DrawCommand& under : middle) {
            SDL_Rect covered = coveredBy(under);
            if (SDL_HasIntersection(&covered, &drawnOver))
                return false;
        }
    }
    return true;
}

bool WindowCompositor::makeKept(const DrawList& commands, Split split)
{
    forgetKept();
    if (!m_kept) {
        if (!SDL_RenderTargetSupported(m_renderer))
            return false;
        m_kept = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, m_width, m_height);
        if (!m_kept)
            return false;
        SDL_SetTextureScaleMode(m_kept, SDL_ScaleModeNearest);
    }
    if (SDL_SetRenderTarget(m_renderer, m_kept) != 0)
        return false;
    // Drawn over black, as the window's frame is.
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    const DrawCommand* first = commands.data();
    const DrawCommand* end = first + commands.size();
    drawBatched(first, first + split.bottom);
    drawBatched(end - split.top, end);
    SDL_SetRenderTarget(m_renderer, nullptr);
    m_keptBottom.assign(first, first + split.bottom);
    m_keptTop.assign(end - split.top, end);
    return true;
}

void WindowCompositor::drawBatched(const DrawCommand* first, const DrawCommand* end)
{
    // A run shares a clip, a blend and one texture; fills take any atlas page's white pixels, so they join
    // the pictures around them. Every texture of a frame is alive while it is drawn, so addresses tell
    // them apart here.
    while (first != end) {
        const DrawCommand* textured = first->kind == DrawCommand::Kind::Copy ? first : nullptr;
        SDL_BlendMode blend = batchBlend(*first);
        const DrawCommand* runEnd = first + 1;
        for (; runEnd != end; ++runEnd) {
            const DrawCommand& next = *runEnd;
            if (batchBlend(next) != blend || !SDL_RectEquals(&next.clip, &first->clip))
                break;
            if (next.kind == DrawCommand::Kind::Fill) {
                if (textured && !textured->fromAtlas)
                    break;
                continue;
            }
            if (!textured && next.fromAtlas) {
                textured = &next;
                continue;
            }
            if (!textured || next.texture != textured->texture)
                break;
        }
        drawRun(first, runEnd, textured, blend);
        first = runEnd;
    }
}

void WindowCompositor::drawRun(const DrawCommand* first, const DrawCommand* end, const DrawCommand* textured,
                               SDL_BlendMode blend)
{
    ++m_calls;
    SDL_RenderSetClipRect(m_renderer, &first->clip);
    m_vertices.clear();
    m_indices.clear();
    auto w = static_cast<float>(textured ? std::max(1, textured->textureWidth) : 1);
    auto h = static_cast<float>(textured ? std::max(1, textured->textureHeight) : 1);
    // The middle of the white block: its neighbours are white too, so filtering keeps it white.
    constexpr SDL_Rect white = TextureAtlas::kWhite;
    float whiteU = (static_cast<float>(white.x) + static_cast<float>(white.w) / 2) / w;
    float whiteV = (static_cast<float>(white.y) + static_cast<float>(white.h) / 2) / h;
    for (const DrawCommand* command = first; command != end; ++command) {
        const SDL_Rect& d = command->destination;
        float left = static_cast<float>(d.x);
        float top = static_cast<float>(d.y);
        float right = static_cast<float>(d.x + d.w);
        float bottom = static_cast<float>(d.y + d.h);
        SDL_Color color{command->color.r, command->color.g, command->color.b, command->color.a};
        float u0 = whiteU, v0 = whiteV, u1 = whiteU, v1 = whiteV;
        if (command->kind == DrawCommand::Kind::Copy) {
            const SDL_Rect& s = command->source;
            u0 = static_cast<float>(s.x) / w;
            v0 = static_cast<float>(s.y) / h;
            u1 = static_cast<float>(s.x + s.w) / w;
            v1 = static_cast<float>(s.y + s.h) / h;
        }
        int base = static_cast<int>(m_vertices.size());
        m_vertices.push_back(SDL_Vertex{{left, top}, color, {u0, v0}});
        m_vertices.push_back(SDL_Vertex{{right, top}, color, {u1, v0}});
        m_vertices.push_back(SDL_Vertex{{right, bottom}, color, {u1, v1}});
        m_vertices.push_back(SDL_Vertex{{left, bottom}, color, {u0, v1}});
        for (int corner : {0, 1, 2, 0, 2, 3})
            m_indices.push_back(base + corner);
    }
    SDL_Texture* texture = textured ? textured->texture : nullptr;
    if (texture) {
        SDL_SetTextureBlendMode(texture, blend);
        // The opacity rides on each corner's colour.
        SDL_SetTextureAlphaMod(texture, 255);
    } else {
        SDL_SetRenderDrawBlendMode(m_renderer, blend);
    }
    SDL_RenderGeometry(m_renderer, texture, m_vertices.data(), static_cast<int>(m_vertices.size()), m_indices.data(),
                       static_cast<int>(m_indices.size()));
}

} // namespace wk
