/*
 * Turns pages like a book by keeping the current page and its neighbours loaded, each in a slot
 * with its own layer. A drag or a page change ends in slideBook, which animates the layers;
 * finishBookSlide then shifts the slots along and loads the missing neighbours. New lists and
 * jumps go through buildBookAround, which empties and refills the slots, optionally behind a black
 * cover. Requests are refused while m_book is false, so turnToBook comes first, and m_bookSliding
 * holds off further turns until a slide ends.
 */
#include "scenes/stagehand.hpp"

#include "platform/display/Rect.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "scenes/ProtectedCall.hpp"
#include "scenes/ScreenGroup.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace wk {

void Stagehand::turnToBook()
{
    m_book = true;
    placeAtRest(Layer::Previous);
}

// Empties only the two neighbours, so the page on show stays in the Current slot.
void Stagehand::turnToScenes()
{
    if (!m_book)
        return;
    m_book = false;
    if (!emptySlot(Slot::Previous) || !emptySlot(Slot::Next) || !discardUnshownModules())
        return;
    placeAtRest(Layer::Current);
}

bool Stagehand::newBookPages(std::vector<BookPage> pages, BookFade fade)
{
    if (m_stopped || !m_book || pages.empty())
        return false;
    m_bookPages = std::move(pages);
    return withBookFade(fade, [this] { return buildBookAround(1, nullptr); });
}

bool Stagehand::changeBookPage(const std::string& direction)
{
    if (direction == "next")
        return changeBookPage(m_bookPage + 1);
    if (direction == "prev")
        return changeBookPage(m_bookPage - 1);
    return false;
}

// Clamps rather than refuses: with 3 pages, asking for 4 gives 3, and if 3 is already current,
// slideBook just brings dragged layers back to rest.
bool Stagehand::changeBookPage(int page)
{
    if (m_stopped || !m_book || m_bookSliding || m_bookPages.empty())
        return false;
    return slideBook(std::clamp(page, 1, getBookPageCount()));
}

bool Stagehand::goToPage(int page, BookFade fade) { return goToPageWith(std::nullopt, page, fade); }

bool Stagehand::goToPage(const SceneParams& params, int page, BookFade fade)
{
    return goToPageWith(params, page, fade);
}

// Holds params by value because a fade runs the build later, when the caller's object may be gone;
// the pointer for buildBookAround goes into the lambda's own copy.
bool Stagehand::goToPageWith(std::optional<SceneParams> params, int page, BookFade fade)
{
    if (m_stopped)
        return false;
    if (page < 1) {
        reportError("Cannot change to page lower then 1. page = " + std::to_string(page));
        return false;
    }
    if (!m_book || m_bookSliding || m_bookPages.empty())
        return false;
    page = std::min(page, getBookPageCount());
    return withBookFade(fade, [this, page, params] { return buildBookAround(page, params ? &*params : nullptr); });
}

// Null when m_bookPage lies outside the list, as during a fade from page 5 to a new list of 3. The
// pointer goes into m_bookPages and ends with that list.
const BookPage* Stagehand::getCurrBookPage() const
{
    if (m_bookPage < 1 || m_bookPage > getBookPageCount())
        return nullptr;
    return &m_bookPages[static_cast<std::size_t>(m_bookPage - 1)];
}

bool Stagehand::startScreen(Slot slot)
{
    // A screen that is no ScreenGroup has no start() to call and counts as started.
    auto* hooks = dynamic_cast<ScreenGroup*>(state(slot).screen);
    if (!hooks)
        return true;
    if (auto failure = protectedCall([&] { hooks->start(); })) {
        reportError("Failed to start page '" + state(slot).name.str() +
                        "' - Please verify the localGroup.start() function.",
                    *failure);
        return false;
    }
    return true;
}

// page counts from 1 and must lie within the list. The slot gets its number only after a
// successful load, and the slide code compares that number to skip loads.
bool Stagehand::loadBookPage(Slot slot, int page, const SceneParams* params)
{
    const BookPage& entry = m_bookPages[static_cast<std::size_t>(page - 1)];
    if (!loadInto(slot, entry.page, params ? *params : entry.params))
        return false;
    state(slot).page = page;
    return true;
}

// Page 1 of 3 fills Current with 1 and Next with 2. Only the current page takes the caller's
// params. m_bookPage changes after the loads have succeeded, and start() runs last, so it finds
// the new page number in place.
bool Stagehand::buildBookAround(int page, const SceneParams* params)
{
    if (m_stopped)
        return false;
    for (auto slot : {Slot::Previous, Slot::Current, Slot::Next})
        if (!emptySlot(slot))
            return false;
    if (!loadBookPage(Slot::Current, page, params))
        return false;
    if (page > 1 && !loadBookPage(Slot::Previous, page - 1))
        return false;
    if (page < getBookPageCount() && !loadBookPage(Slot::Next, page + 1))
        return false;
    if (!discardUnshownModules())
        return false;
    m_bookPage = page;
    return startScreen(Slot::Current);
}

// With a fade, true comes back at once, before build has run under the black cover; without one,
// the result is build's own.
bool Stagehand::withBookFade(BookFade fade, std::function<bool()> build)
{
    if (fade == BookFade::No)
        return build();
    Group& effectLayer = layer(Layer::Effect);
    auto& cover =
        effectLayer.add<Rect>(m_engine.display().contentWidth, m_engine.display().contentHeight, Color{0, 0, 0, 255});
    cover.alpha = 0;
    TransitionSpec in;
    in.alpha = 1;
    in.durationMs = m_fxTime;
    in.onComplete = [this, &cover, &effectLayer, build = std::move(build)] {
        build();
        TransitionSpec out;
        out.alpha = 0;
        out.durationMs = m_fxTime;
        out.onComplete = [&cover, &effectLayer] { effectLayer.remove(cover); };
        m_engine.animator().start(cover, std::move(out));
    };
    m_engine.animator().start(cover, std::move(in));
    return true;
}

void Stagehand::placeBookLayers(float offset)
{
    float w = m_engine.display().contentWidth;
    layer(Layer::Previous).x = -w + offset;
    layer(Layer::Current).x = offset;
    layer(Layer::Next).x = w + offset;
}

// With a width of 320 the threshold is 64: letting go at -70 asks for the next page, at 70 for the
// previous one, and at 40 the pages slide back.
bool Stagehand::onPageTouch(DisplayObject& backing, const TouchEvent& event)
{
    if (!m_book || m_bookSliding || m_stopped)
        return true;
    float w = m_engine.display().contentWidth;
    float offset = event.position.x - event.start.x;
    switch (event.phase) {
    case TouchPhase::Began:
        m_pageDrag = event.touchId;
        m_engine.input().setFocus(backing, event.touchId);
        return true;
    case TouchPhase::Moved:
        if (m_pageDrag == event.touchId)
            placeBookLayers(offset);
        return true;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
        if (m_pageDrag != event.touchId)
            return true;
        m_pageDrag.reset();
        m_engine.input().releaseFocus(event.touchId);
        if (offset < -0.2f * w)
            changeBookPage(m_bookPage + 1);
        else if (offset > 0.2f * w)
            changeBookPage(m_bookPage - 1);
        else
            changeBookPage(m_bookPage);
        return true;
    }
    return true;
}

// With a width of 320, a turn forward moves Previous to -640, Current to -320 and Next to 0.
bool Stagehand::slideBook(int page)
{
    float w = m_engine.display().contentWidth;
    float shift = page > m_bookPage ? -w : page < m_bookPage ? w : 0;
    if (page != m_bookPage) {
        Slot incoming = page > m_bookPage ? Slot::Next : Slot::Previous;
        if (state(incoming).page != page) {
            float dragged = layer(Layer::Current).x;
            if (!loadBookPage(incoming, page))
                return false;
            // Adds the drag the current layer already has, so the new page starts right beside it.
            layerOf(incoming).x += dragged;
        }
    }
    m_bookSliding = true;
    auto slide = [this](Layer which, float to, std::function<void()> done) {
        TransitionSpec transition;
        transition.x = to;
        transition.durationMs = m_fxTime;
        transition.easing = Easing::OutQuad;
        transition.onComplete = std::move(done);
        m_engine.animator().start(layer(which), std::move(transition));
    };
    slide(Layer::Previous, -w + shift, {});
    slide(Layer::Current, shift, {});
    slide(Layer::Next, w + shift, [this, page] { finishBookSlide(page); });
    return true;
}

// From 2 to 3, page 1 is dropped, 2 moves to Previous, 3 to Current, and 4 is loaded. From 2 to 5,
// page 2 is dropped too, and 4 and 6 are loaded.
bool Stagehand::finishBookSlide(int page)
{
    m_bookSliding = false;
    bool turned = page != m_bookPage;
    if (turned) {
        bool forward = page > m_bookPage;
        Slot behind = forward ? Slot::Previous : Slot::Next;
        Slot ahead = forward ? Slot::Next : Slot::Previous;
        if (!emptySlot(behind))
            return false;
        if (std::abs(page - m_bookPage) == 1)
            moveSlot(Slot::Current, behind);
        else if (!emptySlot(Slot::Current))
            return false;
        moveSlot(ahead, Slot::Current);
        m_bookPage = page;
        if (page > 1 && state(Slot::Previous).page != page - 1 && !loadBookPage(Slot::Previous, page - 1))
            return false;
        if (page < getBookPageCount() && !loadBookPage(Slot::Next, page + 1))
            return false;
        if (!discardUnshownModules())
            return false;
    }
    placeAtRest(Layer::Previous);
    placeAtRest(Layer::Current);
    placeAtRest(Layer::Next);
    // A drag that slid back shows the same screen, which needs no second start.
    return !turned || startScreen(Slot::Current);
}

} // namespace wk
