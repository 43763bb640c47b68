#pragma once

#include "platform/core/Animator.hpp"
#include "platform/display/Group.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wk {

class Engine;
class Image;
class ScrollView;
class PictureLabel;
struct AppState;

// Space kept free above and below the gallery's pictures, in points.
struct GalleryInsets {
    float top = 0;
    float bottom = 0;
};

// The screenshot strip at the top of the seed page: one picture in view, its neighbours waiting off-screen on either
// side; a horizontal swipe slides to the next or previous one and a mostly vertical drag is handed to the page's scroll
// view. The pictures stay stacked in the middle until the scene change that brought the page in has ended, so nothing
// shows beside the page while it moves.
class SwipeGallery : public Group {
public:
    static constexpr float kHeight = 212;
    static constexpr float kGap = 20;
    static constexpr float kSwipeThreshold = 40;
    static constexpr float kHandOverDistance = 50;
    static constexpr double kSlideMs = 400;
    static constexpr const char* kFallbackPicture = "backgrounds/fallbackScreenshot.png";

    // `names` are the screenshot names (filename + n); each is looked for in the documents folder under the AppState's
    // imgKind and platform.
    SwipeGallery(Engine& engine, AppState& state, const std::vector<std::string>& names, ScrollView& scrollView,
                 GalleryInsets insets = {});
    ~SwipeGallery() override;

    // 1 for the first picture.
    int currentIndex() const { return m_current; }
    std::size_t pictureCount() const { return m_pictures.size(); }

private:
    float restInView() const { return m_width / 2; }
    float restOnRight() const { return 1.5f * m_width + kGap; }
    float restOnLeft() const { return -(m_width / 2 + kGap); }
    Image* picture(int index) const;

    void addPicture(const std::string& name);
    void layOut();
    bool touch(const TouchEvent& event);
    void release(float touchX);
    void stopSlide();
    void slideTo(int index);
    void snapBack();
    void moveTo(Image& image, float toX);
    void placeNeighbours();
    void showCounter();

    Engine& m_engine;
    AppState& m_state;
    ScrollView& m_scrollView;
    float m_width;
    float m_availableHeight;
    std::vector<Image*> m_pictures;
    // Documents-folder files this gallery decoded; dropped from the picture cache when it goes.
    std::vector<std::filesystem::path> m_screenshotFiles;
    Group* m_pictureLayer = nullptr;
    PictureLabel* m_counter = nullptr;
    int m_current = 1;
    bool m_held = false;
    float m_startX = 0;
    float m_lastX = 0;
    std::vector<TransitionId> m_slides;
};

} // namespace wk
