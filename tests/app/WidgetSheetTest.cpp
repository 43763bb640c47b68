#include "app/WidgetSheet.hpp"

#include "platform/engine/makeRenderer.hpp"
#include "tests/widgets/TestScreen.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace wk {
namespace {

TEST(WidgetSheet, WritesOnePictureForEveryScreen)
{
    testing::TestScreen screen;
    auto renderer = makeRenderer(RenderTarget::Headless, screen.engine());
    ASSERT_NE(renderer, nullptr);
    screen.engine().setRenderer(std::move(renderer));
    // WORLDKEYS_SHEET_DIR keeps the pictures for a look.
    const char* keep = std::getenv("WORLDKEYS_SHEET_DIR");
    auto dir = keep ? std::filesystem::path(keep) : screen.folder() / "sheet";
    ASSERT_EQ(writeWidgetSheet(screen.engine(), dir), 0);
    for (const char* name : {"buttons", "table", "tabbar", "scrollview", "activity", "alert-0-buttons", "alert-1-button",
                             "alert-2-buttons", "alert-2-stacked", "textfield-hint", "textfield-keyboard", "textbox",
                             "mail", "photos", "social"}) {
        auto file = dir / (std::string(name) + ".png");
        ASSERT_TRUE(std::filesystem::exists(file)) << name;
        EXPECT_GT(std::filesystem::file_size(file), 2000u) << name;
    }
    EXPECT_EQ(screen.engine().overlay().count(), 0u);
}

} // namespace
} // namespace wk
