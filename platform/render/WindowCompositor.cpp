#include "platform/render/WindowCompositor.hpp"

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

// The pixels a command can change.
double coveredPixels(const DrawCommand& command)
{
    SDL_Rect covered{};
    if (!SDL_IntersectRect(&command.destination, &command.clip, &covered))
        return 0;
    return static_cast<double>(covered.w) * static_cast<double>(covered.h);
}

std::size_t commonStart(const DrawList& a, const DrawList& b)
{
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n].drawsAsSame(b[n]))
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
    if (m_bottom)
        SDL_DestroyTexture(m_bottom);
}

void WindowCompositor::forgetKeptBottom() { m_bottomCommands.clear(); }

void WindowCompositor::texturesLost()
{
    forgetKeptBottom();
    if (m_bottom)
        SDL_DestroyTexture(m_bottom);
    m_bottom = nullptr;
}

void WindowCompositor::draw(const DrawList& commands)
{
    m_calls = 0;
    std::size_t kept = keptBottomFor(commands);
    m_keptUsed = kept;
    if (kept > 0) {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        SDL_SetTextureBlendMode(m_bottom, SDL_BLENDMODE_NONE);
        SDL_Rect whole{0, 0, m_width, m_height};
        SDL_RenderCopy(m_renderer, m_bottom, &whole, &whole);
        ++m_calls;
    }
    drawBatched(commands.data() + kept, commands.data() + commands.size());
    m_lastFrame = commands;
}

std::size_t WindowCompositor::keptBottomFor(const DrawList& commands)
{
    std::size_t kept = m_bottomCommands.size();
    if (kept > 0 && commonStart(commands, m_bottomCommands) != kept)
        kept = 0;
    // What this frame shares with the last one beyond the kept bottom is kept too, when it is worth a copy.
    std::size_t shared = commonStart(commands, m_lastFrame);
    double pixels = 0;
    for (std::size_t i = kept; i < shared; ++i)
        pixels += coveredPixels(commands[i]);
    if (shared <= kept || pixels < kLeastKeptScreens * m_width * m_height)
        return kept;
    m_bottomCommands.clear();
    if (!m_bottom) {
        if (!SDL_RenderTargetSupported(m_renderer))
            return 0;
        m_bottom = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, m_width, m_height);
        if (!m_bottom)
            return 0;
        SDL_SetTextureScaleMode(m_bottom, SDL_ScaleModeNearest);
    }
    if (SDL_SetRenderTarget(m_renderer, m_bottom) != 0)
        return 0;
    // Drawn over black, as the window's frame is.
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    drawBatched(commands.data(), commands.data() + shared);
    SDL_SetRenderTarget(m_renderer, nullptr);
    m_bottomCommands.assign(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(shared));
    return shared;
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
