/*
 * Builds the toolbar of a seed list: a categories button at the left, a suggest button at the
 * right and a two-part switch between them. The buttons look up the toolbar's callbacks when
 * tapped, so these can be set after construction.
 */
#include "screens/parts/ListToolbar.hpp"

#include "platform/display/Image.hpp"
#include "platform/display/Rect.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/widgets/Button.hpp"

namespace wk {

namespace {

constexpr float kButtonTop = (ListToolbar::kHeight - 30) / 2;

// Runs the callback the toolbar holds at the time of the tap.
std::function<void()> forward(const std::function<void()>& callback)
{
    // Holds a reference to the toolbar's member, not its present value, which is still empty
    // during construction. The copy in run survives a handler that replaces the member; an unset
    // callback makes the tap do nothing.
    return [&callback] {
        if (auto run = callback)
            run();
    };
}

} // namespace

ListToolbar::ListToolbar(Engine& engine, ListSide side)
{
    float width = engine.display().contentWidth;
    setPosition(0, kTop);
    auto& backing = add<Rect>(width, kHeight, Color::rgb(0x1B2430));
    // Touches between the buttons stop here instead of reaching the list below.
    backing.onTouch = [](const TouchEvent&) { return true; };
    add<Image>(engine.images(), ImageSource{"bars/toolbar.png"}, Size{width, kHeight}).hitTestable = false;

    auto& categories = add<Button>(engine, ButtonLook{{"buttons/categories.png"}, {"buttons/categoriesPressed.png"}});
    categories.setPosition(6, kButtonTop);
    categories.onTap = forward(onCategories);

    auto& suggest = add<Button>(engine, ButtonLook{{"buttons/suggest.png"}, {"buttons/suggestPressed.png"}});
    // Mirrors the left margin of 6 for a button 40 wide: at a width of 320 it starts at 274.
    suggest.setPosition(width - 40 - 6, kButtonTop);
    suggest.onTap = forward(onSuggest);

    // This list's half stays pressed; only the other half is a button.
    bool featured = side == ListSide::Featured;
    const char* selected = featured ? "buttons/switchFeaturedPressed.png" : "buttons/switchUploadsPressed.png";
    auto& current = add<Image>(engine.images(), ImageSource{selected});
    // The featured half sits at 100 and the uploads half at 160 whichever is selected, so the
    // switch does not shift between the lists.
    current.setPosition(featured ? 100 : 160, kButtonTop);
    ButtonLook other = featured ? ButtonLook{{"buttons/switchUploads.png"}, {"buttons/switchUploadsPressed.png"}}
                                : ButtonLook{{"buttons/switchFeatured.png"}, {"buttons/switchFeaturedPressed.png"}};
    auto& otherHalf = add<Button>(engine, other);
    otherHalf.setPosition(featured ? 160 : 100, kButtonTop);
    otherHalf.onTap = forward(onOtherList);
}

} // namespace wk
