#pragma once

#include "platform/display/Group.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace wk {

class Engine;
class Image;
class Rect;
class SpriteSheet;
class Text;

struct FilledSlot {
    // 1 to 4, as the label counts.
    std::size_t number;
    std::filesystem::path picture;
};

// The suggest form's screenshots: a large box showing the current slot's picture stretched over it, the
// label "Add screenshot n" under it, and four small slot boxes stacked at its right, the current one
// highlighted with a mark pointing at the large box. A filled slot carries a tick.
class ScreenshotSlots : public Group {
public:
    static constexpr std::size_t kSlots = 4;
    static constexpr float kBoxWidth = 236;
    static constexpr float kBoxHeight = 115;
    static constexpr double kFlashMs = 150;

    explicit ScreenshotSlots(Engine& engine);

    // The large box was tapped.
    std::function<void()> onBoxTapped;

    // 0-based.
    std::size_t current() const { return m_current; }
    void makeCurrent(std::size_t slot);
    // Puts the picture into the current slot, replacing the one it held, and plays the slot's tick.
    void fillCurrent(const std::filesystem::path& picture);
    // The filled slots, in slot order.
    std::vector<FilledSlot> filled() const;

private:
    struct Slot {
        Image* box = nullptr;
        Image* currentBox = nullptr;
        Image* picture = nullptr;
        SpriteSheet* tick = nullptr;
        std::optional<std::filesystem::path> file;
    };
    void flash();

    Engine& m_engine;
    std::array<Slot, kSlots> m_slots;
    std::size_t m_current = 0;
    Group* m_pictures = nullptr;
    Rect* m_flash = nullptr;
    Image* m_mark = nullptr;
    Text* m_label = nullptr;
};

} // namespace wk
