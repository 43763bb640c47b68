#include "screens/seed/swipeGallery.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/input/InputDispatcher.hpp"
#include "platform/widgets/ScrollView.hpp"
#include "scenes/stagehand.hpp"
#include "screens/seed/PictureLabel.hpp"
#include "service/Downloads.hpp"
#include "state/AppState.hpp"

#include <algorithm>
#include <cmath>

namespace wk {

namespace {

constexpr float kCounterSize = 11;
// The counter's pill has its top right corner here, so its text stands 6 points in and 4 down.
constexpr Point kCounterCorner{2, 3};
constexpr float kShadowHeight = 8;

TransitionSpec slide(float toX, std::function<void()> onComplete = {})
{
    TransitionSpec transition;
    transition.x = toX;
    transition.durationMs = SwipeGallery::kSlideMs;
    transition.easing = Easing::OutExpo;
    transition.onComplete = std::move(onComplete);
    return transition;
}

} // namespace

SwipeGallery::SwipeGallery(Engine& engine, AppState& state, const std::vector<std::string>& names,
                           ScrollView& scrollView, GalleryInsets insets)
    : m_engine(engine)
    , m_state(state)
    , m_scrollView(scrollView)
    , m_width(engine.display().contentWidth)
    , m_availableHeight(engine.display().contentHeight - insets.top - insets.bottom)
{
    bool changeHasEnded = m_state.organizeImages;
    setPosition(0, insets.top);
    clip = Box{0, 0, m_width, kHeight};

    auto& surface = add<Rect>(m_width, kHeight, Color{0, 0, 0, 65});
    surface.onTouch = [this](const TouchEvent& event) { return touch(event); };
    m_pictureLayer = &add<Group>();
    m_pictureLayer->hitTestable = false;
    auto& shadow = add<Rect>(m_width, kShadowHeight);
    shadow.gradient = Gradient{Color{0, 0, 0, 150}, Color{0, 0, 0, 0}};
    shadow.hitTestable = false;

    for (const std::string& name : names)
        addPicture(name);

    PictureLabel::Look counterLook{{{kSystemFont, kCounterSize}, Color{255, 255, 255, 200}}, Color{0, 0, 0, 160}};
    m_counter =
        &add<PictureLabel>(engine, counterLook, Point{m_width - kCounterCorner.x, kCounterCorner.y}, Point{1, 0});

    if (changeHasEnded) {
        layOut();
    } else {
        // Laid out once, when the change that brings the page in ends; later changes are not ours.
        auto listener = std::make_shared<ListenerId>();
        *listener =
            engine.events().addListener(*this, Stagehand::kOrganizeImagesEvent, [this, listener](const RuntimeEvent&) {
                m_engine.events().removeListener(*listener);
                layOut();
            });
    }
    m_current = 1;
    showCounter();
}

SwipeGallery::~SwipeGallery()
{
    // Screenshots are large and each is seen on one page; keeping them decoded after the page has gone would grow the
    // app with every seed visited.
    for (const auto& file : m_screenshotFiles)
        m_engine.images().forget(file);
}

void SwipeGallery::addPicture(const std::string& name)
{
    std::optional<ImageSource> source;
    ImageLibrary& images = m_engine.images();
    if (auto file = localScreenshotName(m_state.imgKind, m_state.platform, name)) {
        std::filesystem::path local = images.folderPath(Folder::Documents) / *file;
        std::error_code error;
        if (std::filesystem::exists(local, error)) {
            source = ImageSource{*file, Folder::Documents};
            // A download that is no picture we read (a page, an SVG, a header claiming a huge size) goes, so
            // the next visit fetches it again.
            if (!images.naturalSize(*source)) {
                std::filesystem::remove(local, error);
                source.reset();
            }
        }
    }
    if (source)
        m_screenshotFiles.push_back(images.resolve(*source));
    auto& image =
        m_pictureLayer->add<Image>(images, source.value_or(ImageSource{kFallbackPicture}), Size{m_width, kHeight});
    image.setAnchor(0.5f, 0);
    image.setPosition(m_width / 2, 0);
    // Never scaled up: only a picture larger than the room it has shrinks, by the ratio that limits it.
    float widthRatio = image.width() / m_width;
    float heightRatio = image.height() / m_availableHeight;
    if (widthRatio > 1 || heightRatio > 1) {
        float scale = widthRatio >= heightRatio ? m_width / image.width() : m_availableHeight / image.height();
        image.setScale(scale, scale);
    }
    // While they are stacked, picture 1 covers the others exactly; drawing them would only cost frames of
    // the scene change.
    image.visible = m_pictures.empty();
    m_pictures.push_back(&image);
    m_pictureLayer->toFront(*m_pictures.front());
}

Image* SwipeGallery::picture(int index) const
{
    if (index < 1 || index > static_cast<int>(m_pictures.size()))
        return nullptr;
    return m_pictures[static_cast<std::size_t>(index - 1)];
}

void SwipeGallery::layOut()
{
    for (std::size_t i = 0; i < m_pictures.size(); ++i) {
        m_pictures[i]->x = i == 0 ? restInView() : restOnRight();
        m_pictures[i]->visible = true;
    }
    m_state.organizeImages = false;
}

bool SwipeGallery::touch(const TouchEvent& event)
{
    InputDispatcher& input = m_engine.input();
    switch (event.phase) {
    case TouchPhase::Began:
        input.setFocus(*event.target, event.touchId);
        m_held = true;
        m_startX = event.position.x;
        m_lastX = event.position.x;
        return true;
    case TouchPhase::Moved: {
        if (!m_held)
            return false;
        if (std::abs(event.position.y - event.start.y) > kHandOverDistance) {
            release(m_lastX);
            input.handOver(m_scrollView, event.touchId);
            return true;
        }
        stopSlide();
        float dx = event.position.x - m_lastX;
        for (int index : {m_current - 1, m_current, m_current + 1}) {
            if (Image* image = picture(index))
                image->x += dx;
        }
        m_lastX = event.position.x;
        return true;
    }
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
        if (!m_held)
            return false;
        release(event.position.x);
        input.releaseFocus(event.touchId);
        return true;
    }
    return false;
}

void SwipeGallery::release(float touchX)
{
    m_held = false;
    float distance = touchX - m_startX;
    int last = static_cast<int>(m_pictures.size());
    if (distance < -kSwipeThreshold && m_current < last)
        slideTo(m_current + 1);
    else if (distance > kSwipeThreshold && m_current > 1)
        slideTo(m_current - 1);
    else
        snapBack();
}

void SwipeGallery::stopSlide()
{
    for (TransitionId id : m_slides)
        m_engine.animator().cancel(id);
    m_slides.clear();
}

void SwipeGallery::moveTo(Image& image, float toX) { m_slides.push_back(m_engine.animator().start(image, slide(toX))); }

void SwipeGallery::slideTo(int index)
{
    stopSlide();
    Image* leaving = picture(m_current);
    Image* arriving = picture(index);
    bool forward = index > m_current;
    // A slide that a touch stopped half-way may have left pictures further off in sight; only the two that move now may
    // be anywhere but their waiting places.
    for (int other = 1; other <= static_cast<int>(m_pictures.size()); ++other) {
        if (other != m_current && other != index)
            picture(other)->x = other < index ? restOnLeft() : restOnRight();
    }
    moveTo(*leaving, forward ? restOnLeft() : restOnRight());
    m_slides.push_back(m_engine.animator().start(*arriving, slide(restInView(), [this] { placeNeighbours(); })));
    m_current = index;
    showCounter();
}

void SwipeGallery::placeNeighbours()
{
    if (Image* after = picture(m_current + 1))
        after->x = restOnRight();
    if (Image* before = picture(m_current - 1))
        before->x = restOnLeft();
    if (Image* current = picture(m_current))
        m_pictureLayer->toFront(*current);
    toFront(*m_counter);
}

void SwipeGallery::snapBack()
{
    stopSlide();
    if (Image* current = picture(m_current))
        moveTo(*current, restInView());
    if (Image* before = picture(m_current - 1))
        moveTo(*before, restOnLeft());
    if (Image* after = picture(m_current + 1))
        moveTo(*after, restOnRight());
}

void SwipeGallery::showCounter()
{
    std::string text = std::to_string(m_current) + "/" + std::to_string(m_state.images);
    m_counter->setText(std::move(text));
}

} // namespace wk
