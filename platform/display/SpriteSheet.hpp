#pragma once

#include "platform/core/Timers.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/ImageLibrary.hpp"

#include <filesystem>

namespace wk {

// Frames of equal size laid out in one row of a picture.
struct SheetLayout {
    ImageSource sheet;
    Size frameSize; // points
    int frameCount = 1;
};

// One frame of a sheet at a time, drawn at a size in points; play() steps through the frames.
class SpriteSheet : public DisplayObject {
public:
    SpriteSheet(ImageLibrary& library, SheetLayout layout, Size displaySize);

    int frame() const { return m_frame; }
    int frameCount() const { return m_layout.frameCount; }
    void setFrame(int frame);
    // Advances one frame every 1000 / framesPerSecond ms; `loops` times through the sheet, or endless (0).
    // With `onlyWhile`, the frames stand still (and nothing is scheduled) while that does not hold.
    void play(Timers& timers, float framesPerSecond, int loops = Timers::kEndless,
              std::function<bool()> onlyWhile = {});
    void stop();
    // False again once a play with a count of loops has run through them.
    bool isPlaying() const { return m_timers && m_timers->isPending(m_timer); }

    Size size() const override { return m_displaySize; }
    void draw(Painter& painter, const DrawState& state) const override;

protected:
    void addOwnDrawnState(DrawnState& state) const override;

private:
    ImageLibrary& m_library;
    SheetLayout m_layout;
    // Resolved once, as an Image's file is: resolving asks the disk.
    std::filesystem::path m_file;
    Size m_displaySize;
    int m_frame = 0;
    Timers* m_timers = nullptr;
    TimerId m_timer = 0;
};

} // namespace wk
