/*
 * Draws the stage, the overlay and the status bar with SDL, into an in-memory surface or straight
 * into a window, and feeds the window's events to an InputDispatcher. The in-memory frame and its
 * painter are made in both modes: headless, render() draws there, while with a window only
 * screenshot() does. Both routes run through drawFrame(), which is handed the painter and renderer
 * to use. render() keeps pointers to its two groups, and redrawWindow() and screenshot() draw from
 * them again, so the groups must stay alive between those calls.
 */
#include "platform/render/SdlRenderer.hpp"

#include "platform/input/InputDispatcher.hpp"
#include "platform/render/VideoDrivers.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace wk {
namespace {

constexpr int kJpegQuality = 90;
// How far one notch of the wheel scrolls a list, about two rows of text.
constexpr float kWheelNotchPoints = 40;

// A key with no entry gives nullopt, and pumpEvents() then drops the key press. Typed characters
// come as SDL_TEXTINPUT events instead, so printable keys need no case here.
std::optional<Key> keyFor(SDL_Keycode code)
{
    switch (code) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_TAB: return Key::Tab;
    default: return std::nullopt;
    }
}

// An RGB surface with a software renderer drawing into it; both null on failure.
SDL_Renderer* makeSurfaceRenderer(int width, int height, SDL_Surface*& surface)
{
    // The format has 32 bits a pixel and no alpha; pixelAt() relies on that width when it reads a
    // pixel as one Uint32.
    surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    if (!surface)
        return nullptr;
    // The software renderer draws into the surface without owning it, so the caller destroys the
    // renderer first and then frees the surface.
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        SDL_FreeSurface(surface);
        surface = nullptr;
    }
    return renderer;
}

void clearToBlack(SDL_Renderer* renderer)
{
    // SDL_RenderClear fills the whole target whatever the clip, so the bars around the content
    // turn black too.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
}

} // namespace

SdlRenderer::SdlRenderer(RenderTarget target, const DisplayConfig& config, FontLibrary& fonts, ImageLibrary& images)
    : m_target(target)
    , m_config(config)
    , m_fonts(fonts)
    , m_images(images)
    , m_mapping(ScreenMapping::of(config))
    , m_statusBar(fonts, config.contentWidth)
{
    // Made for a window as well, because screenshot() draws into it. Each early return in this
    // constructor leaves m_painter null, which is what isReady() tests and what makes render() do
    // nothing.
    m_frameRenderer = makeSurfaceRenderer(m_mapping.pixelWidth, m_mapping.pixelHeight, m_frame);
    if (!m_frameRenderer) {
        std::fprintf(stderr, "cannot make a %d x %d frame: %s\n", m_mapping.pixelWidth, m_mapping.pixelHeight,
                     SDL_GetError());
        return;
    }
    clearToBlack(m_frameRenderer);
    if (m_target == RenderTarget::Window && !openWindow())
        return;
    m_painter =
        std::make_unique<SurfacePainter>(m_frameRenderer, m_mapping.toPixels, m_mapping.contentPixels, fonts, images);
    // Null when headless, and then m_windowPainter stays null too; render(), redrawWindow() and
    // screenshot() tell the modes apart by that. openWindow() has already set the logical size,
    // which a composited painter reads in its constructor.
    if (m_windowRenderer)
        m_windowPainter =
            std::make_unique<SurfacePainter>(m_windowRenderer, m_mapping.toPixels, m_mapping.contentPixels, fonts,
                                             images, SurfacePainter::Output::Composited);
}

SdlRenderer::~SdlRenderer()
{
    // Textures belong to their renderer, so they go first.
    m_painter.reset();
    // Members are destroyed only after this body has run, so without the explicit resets the
    // painters would outlive the renderers destroyed below.
    m_windowPainter.reset();
    if (m_frameRenderer)
        SDL_DestroyRenderer(m_frameRenderer);
    if (m_frame)
        SDL_FreeSurface(m_frame);
    if (m_windowRenderer)
        SDL_DestroyRenderer(m_windowRenderer);
    if (m_window) {
        SDL_StopTextInput();
        SDL_DestroyWindow(m_window);
    }
    if (m_target == RenderTarget::Window)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlRenderer::openWindow()
{
    // Mouse events only: a touch screen still arrives as the mouse, and no click arrives twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    // SDL_GetHint also sees the environment variable, so this is true whichever way a driver was
    // chosen, and that choice is then left alone.
    bool driverNamed = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
    std::string drivers = driverNamed ? "" : videoDriversToTry();
    if (!drivers.empty())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    // The hint is needed only while SDL starts. Left set, it would look like a driver asked for by
    // name to the next openWindow(), which would then accept an invisible one.
    if (!drivers.empty())
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started != 0) {
        std::fprintf(stderr, "cannot start the video system: %s\n", SDL_GetError());
        return false;
    }
    // Without a display SDL falls back to a driver that shows nothing; a window nobody can see is no window,
    // unless that driver was asked for by name (the hint, or the variable of the same name).
    std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    bool invisible = driver == "offscreen" || driver == "dummy";
    if (invisible && !driverNamed) {
        std::fprintf(stderr, "no display to open a window on (SDL found only its \"%s\" driver)\n", driver.data());
        return false;
    }
    // Resizable: the frame is letterboxed into whatever size the window is given (see WindowFit).
    m_window = SDL_CreateWindow("Worldkeys", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m_mapping.pixelWidth,
                                m_mapping.pixelHeight, SDL_WINDOW_RESIZABLE);
    if (m_window)
        m_windowRenderer = SDL_CreateRenderer(m_window, -1, 0);
    // One test covers both failures, as no renderer is made without a window. Whatever was made is
    // left for the destructor.
    if (!m_windowRenderer) {
        std::fprintf(stderr, "cannot open the window: %s\n", SDL_GetError());
        return false;
    }
    // The window may not have been given the size asked for, so its real size is measured.
    fitWindow();
    SDL_StartTextInput();
    return true;
}

void SdlRenderer::fitWindow()
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    m_fit = WindowFit::of(m_mapping.pixelWidth, m_mapping.pixelHeight, width, height);
    // The window's renderer letterboxes the frame the same way, so taps land where they are drawn.
    if (m_windowRenderer)
        SDL_RenderSetLogicalSize(m_windowRenderer, m_mapping.pixelWidth, m_mapping.pixelHeight);
}

Point SdlRenderer::pointerAt(int windowX, int windowY) const
{
    return m_mapping.toContent(m_fit.toFrame(Point{static_cast<float>(windowX), static_cast<float>(windowY)}));
}

// A position outside the frame, or no frame at all, reads as opaque black. The surface has no
// alpha channel, so pixels inside it come back with alpha 255 as well.
Color SdlRenderer::pixelAt(int x, int y) const
{
    if (!m_frame || x < 0 || y < 0 || x >= m_frame->w || y >= m_frame->h)
        return {0, 0, 0, 255};
    // The pitch is in bytes and may exceed four times the width, so the row is found by bytes and
    // only then read as 32-bit pixels.
    const auto* row = static_cast<const Uint8*>(m_frame->pixels) + static_cast<std::ptrdiff_t>(y) * m_frame->pitch;
    Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
    Color c;
    SDL_GetRGBA(value, m_frame->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

// Empties SDL's queue without waiting. The result is false once a quit request was among the
// events, but those queued behind it are still handed over. Headless, nothing is read and the
// result is true.
bool SdlRenderer::pumpEvents(InputDispatcher& input)
{
    if (!m_window)
        return true;
    bool open = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: open = false; break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                // Remembers that a press was passed on, so moves and the release reach the
                // dispatcher only while one is under way.
                m_pointerDown = true;
                input.pointerDown(pointerAt(event.button.x, event.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            if (m_pointerDown)
                input.pointerMove(pointerAt(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && m_pointerDown) {
                m_pointerDown = false;
                input.pointerUp(pointerAt(event.button.x, event.button.y));
            }
            break;
        case SDL_WINDOWEVENT:
            // The release may happen over another window and not arrive here, so losing the focus
            // ends the press as a cancel. If a release does come later, it finds m_pointerDown
            // false and is dropped.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && m_pointerDown) {
                m_pointerDown = false;
                input.cancelAll();
            }
            // Comes before the redraw below, which has to use the new size.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                fitWindow();
            // Frames are drawn only when the display list changes, so a window that lost its picture gets
            // the last frame again.
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                redrawWindow();
            break;
        case SDL_MOUSEWHEEL: {
            // SDL counts a turn away from the user as positive, which brings earlier content into view.
            int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            // Two notches away from the user give -2 * 40 = -80 points. A flipped wheel reports
            // the same turn as -2, which was negated above. A purely sideways turn has y at 0 and
            // sends nothing.
            if (notches != 0)
                input.wheel(pointerAt(event.wheel.mouseX, event.wheel.mouseY),
                            static_cast<float>(-notches) * kWheelNotchPoints);
            break;
        }
        case SDL_KEYDOWN:
            if (auto key = keyFor(event.key.keysym.sym))
                input.key(KeyEvent{*key, (event.key.keysym.mod & KMOD_SHIFT) != 0});
            break;
        case SDL_TEXTINPUT: input.textInput(event.text.text); break;
        // The textures still exist, but what was drawn into target textures is gone, so the
        // painter only forgets the pictures it had kept that way.
        case SDL_RENDER_TARGETS_RESET:
            if (m_windowPainter)
                m_windowPainter->texturesReset();
            redrawWindow();
            break;
        // Here the textures themselves are lost. The painter drops its own, and the redraw makes
        // the ones it needs again.
        case SDL_RENDER_DEVICE_RESET:
            if (m_windowPainter)
                m_windowPainter->texturesLost();
            redrawWindow();
            break;
        default: break;
        }
    }
    return open;
}

// False means headless, where there are no events to wait for. With a window the result is true,
// whether an event or the timeout ended the wait.
bool SdlRenderer::waitForInput(double timeoutMs)
{
    if (!m_window)
        return false;
    if (timeoutMs <= 0)
        return true;
    // Rounded up, so a wait for a timer does not end just before it is due.
    constexpr double kLongestTimeoutMs = std::numeric_limits<int>::max();
    // A wait too long for SDL's int, infinity included, becomes one without a timeout. The null
    // event pointer leaves the arriving event in the queue for pumpEvents(); a wait of 0.2 ms
    // becomes 1 ms.
    if (timeoutMs >= kLongestTimeoutMs)
        SDL_WaitEvent(nullptr);
    else
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(timeoutMs)));
    return true;
}

void SdlRenderer::wake()
{
    if (!m_window)
        return;
    // Any event ends the wait; pumpEvents passes over this one.
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
}

// The groups only record commands in the painter, and finishFrame() sends them to SDL. The order
// here is the stacking order, with the status bar on top.
void SdlRenderer::drawFrame(SurfacePainter& painter, SDL_Renderer* renderer, const Group& stage, const Group& overlay)
{
    clearToBlack(renderer);
    DrawState root;
    painter.startFrame();
    stage.draw(painter, root);
    // A clip left behind by the stage would otherwise cut off the overlay.
    painter.resetClip();
    overlay.draw(painter, root);
    if (m_config.statusBar == StatusBarStyle::Dark)
        m_statusBar.draw(painter);
    painter.finishFrame();
}

void SdlRenderer::render(const Group& stage, const Group& overlay)
{
    if (!m_painter)
        return;
    m_lastStage = &stage;
    m_lastOverlay = &overlay;
    // Drawing to the window does not touch m_frame, so that surface stays out of date until
    // screenshot() draws it again.
    if (m_windowPainter) {
        drawFrame(*m_windowPainter, m_windowRenderer, stage, overlay);
        SDL_RenderPresent(m_windowRenderer);
        return;
    }
    drawFrame(*m_painter, m_frameRenderer, stage, overlay);
    // The surface is read directly (screenshots, pixels), so queued drawing must be done.
    SDL_RenderFlush(m_frameRenderer);
}

void SdlRenderer::redrawWindow()
{
    // Nothing happens headless or before the first render(). The groups are drawn as they stand
    // now, with changes made since that frame.
    if (m_windowPainter && m_lastStage)
        render(*m_lastStage, *m_lastOverlay);
}

bool SdlRenderer::screenshot(const std::filesystem::path& png)
{
    if (!m_frame)
        return false;
    // Headless, the surface already holds the last frame. Before the first render() it is still
    // black from the constructor, and that is what gets saved.
    if (m_windowPainter && m_lastStage) {
        drawFrame(*m_painter, m_frameRenderer, *m_lastStage, *m_lastOverlay);
        SDL_RenderFlush(m_frameRenderer);
    }
    if (IMG_SavePNG(m_frame, png.c_str()) != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", png.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

bool SdlRenderer::capture(const DisplayObject& object, int width, int height, const std::filesystem::path& jpeg)
{
    Size own = object.size();
    Transform local = object.localTransform();
    // The object's size and scale are divisors below, so zero is turned away here, along with
    // pictures that would have no pixels.
    if (width <= 0 || height <= 0 || own.width <= 0 || own.height <= 0 || local.scaleX == 0 || local.scaleY == 0)
        return false;
    // The requested size is in points: 100 x 50 with a windowScale of 2 makes a picture of 200 x
    // 100 pixels. A scale below 1 counts as 1.
    auto pixelsPerPoint = static_cast<float>(std::max(1, m_config.windowScale));
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer =
        makeSurfaceRenderer(static_cast<int>(std::lround(static_cast<float>(width) * pixelsPerPoint)),
                            static_cast<int>(std::lround(static_cast<float>(height) * pixelsPerPoint)), surface);
    if (!renderer)
        return false;
    // The block ends the painter's life before its renderer is destroyed below, since its textures
    // belong to that renderer.
    bool saved = false;
    {
        Transform toPixels{pixelsPerPoint, pixelsPerPoint, 0, 0};
        SurfacePainter painter(renderer, toPixels,
                               Box{0, 0, static_cast<float>(surface->w), static_cast<float>(surface->h)}, m_fonts,
                               m_images);
        clearToBlack(renderer);
        // The parent transform that undoes the object's own placement and stretches its box over the picture.
        Transform fill{static_cast<float>(width) / own.width, static_cast<float>(height) / own.height, 0, 0};
        // The inverse of the object's own transform. With a scale of 2 and dx of 10 its left edge
        // lies at 10 in the parent, and 10 * 0.5 - 5 = 0 puts it at the picture's edge.
        Transform undo{1 / local.scaleX, 1 / local.scaleY, -local.dx / local.scaleX, -local.dy / local.scaleY};
        DrawState state;
        state.transform = fill.then(undo);
        painter.startFrame();
        object.draw(painter, state);
        painter.finishFrame();
        // Drawing may still be queued in the renderer, and the surface must hold it before it is
        // saved.
        SDL_RenderFlush(renderer);
        saved = IMG_SaveJPG(surface, jpeg.c_str(), kJpegQuality) == 0;
        if (!saved)
            std::fprintf(stderr, "cannot write %s: %s\n", jpeg.c_str(), IMG_GetError());
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    return saved;
}

} // namespace wk
