/*
 * Builds the picture box with its column of slots and keeps both in step with the current slot. A
 * tap on a slot goes through makeCurrent(), which switches pictures, highlight, mark and label; a
 * tap on the large box only flashes it and calls onBoxTapped. The owner answers with
 * fillCurrent(), which acts on whichever slot is current at that moment. A slot's stored path, not
 * its image, decides whether it counts as filled.
 */
#include "screens/contact/ScreenshotSlots.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/display/SpriteSheet.hpp"
#include "platform/display/Text.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/NativeLook.hpp"
#include "platform/widgets/Pressable.hpp"

#include <string>

namespace wk {

namespace {

constexpr float kSlotWidth = 54;
constexpr float kSlotHeight = 26;
constexpr float kMarkWidth = 8;
constexpr float kMarkHeight = 12;
constexpr float kMarkLeft = ScreenshotSlots::kBoxWidth + 2;
constexpr float kSlotLeft = kMarkLeft + kMarkWidth + 2;
// Spreads the slots so that the last one ends level with the box: (115 - 26) / 3 is about 29.67,
// which puts the fourth slot's top at 89 and its bottom at 115.
constexpr float kSlotStep = (ScreenshotSlots::kBoxHeight - kSlotHeight) / (ScreenshotSlots::kSlots - 1);
constexpr float kTickSize = 20;
constexpr int kTickFrames = 30;
constexpr double kTickMs = 400;

float slotTop(std::size_t slot) { return static_cast<float>(slot) * kSlotStep; }

std::string labelFor(std::size_t slot) { return "Add screenshot " + std::to_string(slot + 1); }

} // namespace

ScreenshotSlots::ScreenshotSlots(Engine& engine)
    : m_engine(engine)
{
    auto& box = add<Image>(engine.images(), ImageSource{"contact/pictureBox.png"}, Size{kBoxWidth, kBoxHeight});
    makePressable(box, engine.input(), {.onTap = [this] {
                      flash();
                      // The handler is copied first, so it may replace or clear onBoxTapped while
                      // it runs.
                      if (auto tapped = onBoxTapped)
                          tapped();
                  }});
    // Added after the box and before the flash, so that pictures cover the box and the flash
    // covers the pictures.
    m_pictures = &add<Group>();
    m_pictures->hitTestable = false;
    m_flash = &add<Rect>(kBoxWidth, kBoxHeight, look::kCornerRadius, Color::rgb(0xFFFFFF, 110));
    m_flash->visible = false;
    m_flash->hitTestable = false;

    m_label = &add<Text>(engine.fonts(), labelFor(0),
                         TextStyle{{kSystemFont, 13}, look::kMuted, kBoxWidth, TextAlign::Center});
    m_label->setPosition(0, kBoxHeight + 4);

    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        Slot& shown = m_slots[slot];
        auto& frame = add<Group>();
        frame.setPosition(kSlotLeft, slotTop(slot));
        // Both looks of the slot lie in one frame at the same place; makeCurrent() shows one and
        // hides the other.
        shown.box = &frame.add<Image>(engine.images(), ImageSource{"contact/slot.png"});
        shown.currentBox = &frame.add<Image>(engine.images(), ImageSource{"contact/slotCurrent.png"});
        makePressable(frame, engine.input(), {.onTap = [this, slot] { makeCurrent(slot); }});
    }
    m_mark = &add<Image>(engine.images(), ImageSource{"contact/slotMark.png"});
    m_mark->hitTestable = false;
    // Has to come last, as it uses the label, the mark and the images of every slot.
    makeCurrent(0);
}

void ScreenshotSlots::makeCurrent(std::size_t slot)
{
    m_current = slot;
    for (std::size_t at = 0; at < kSlots; ++at) {
        Slot& shown = m_slots[at];
        bool isCurrent = at == slot;
        shown.currentBox->visible = isCurrent;
        shown.box->visible = !isCurrent;
        if (shown.picture)
            shown.picture->visible = isCurrent;
    }
    // Centres the mark on its slot: for the second slot, 29.67 + (26 - 12) / 2 gives a top of
    // about 36.67.
    m_mark->setPosition(kMarkLeft, slotTop(slot) + (kSlotHeight - kMarkHeight) / 2);
    m_label->setText(labelFor(slot));
    // An invitation to add what is already there would mislead.
    m_label->visible = !m_slots[slot].file;
}

void ScreenshotSlots::fillCurrent(const std::filesystem::path& picture)
{
    Slot& slot = m_slots[m_current];
    // The old picture and tick leave their groups before the pointers are overwritten; otherwise
    // they would stay on display with nothing left to remove them by.
    if (slot.picture)
        m_pictures->remove(*slot.picture);
    if (slot.tick)
        slot.tick->parent()->remove(*slot.tick);
    slot.file = picture;
    m_label->visible = false;
    slot.picture =
        &m_pictures->add<Image>(m_engine.images(), ImageSource{picture.string()}, Size{kBoxWidth, kBoxHeight});

    // The tick sits on the slot's box and keeps its last frame as the slot's filled mark.
    auto* frame = slot.box->parent();
    slot.tick = &frame->add<SpriteSheet>(m_engine.images(), SheetLayout{{"anim/tick.png"}, {40, 40}, kTickFrames},
                                         Size{kTickSize, kTickSize});
    slot.tick->setPosition((kSlotWidth - kTickSize) / 2, (kSlotHeight - kTickSize) / 2);
    slot.tick->hitTestable = false;
    SpriteSheet& tick = *slot.tick;
    // Thirty frames need 29 steps, about 13.3 ms apart. The timer is tied to the tick it advances,
    // since the callback holds a reference to it.
    m_engine.timers().every(tick, kTickMs / kTickFrames, kTickFrames - 1, [&tick] { tick.setFrame(tick.frame() + 1); });
}

std::vector<FilledSlot> ScreenshotSlots::filled() const
{
    std::vector<FilledSlot> slots;
    for (std::size_t at = 0; at < kSlots; ++at) {
        // Empty slots are skipped but the numbers keep their gaps: with only the first and third
        // filled, the result carries 1 and 3.
        if (m_slots[at].file)
            slots.push_back({at + 1, *m_slots[at].file});
    }
    return slots;
}

void ScreenshotSlots::flash()
{
    m_flash->visible = true;
    m_engine.timers().after(*m_flash, kFlashMs, [this] { m_flash->visible = false; });
}

} // namespace wk
