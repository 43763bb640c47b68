/*
 * Checks which SDL video drivers are tried for a given runtime folder and Wayland display. The
 * rows hand both values straight in, so the result does not hang on the machine the test runs on.
 */
#include "platform/render/VideoDrivers.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

TEST(VideoDrivers, WaylandIsLeftOutOnlyWhereItCouldNotBeReached)
{
    const std::vector<std::string> compiled{"x11", "wayland", "KMSDRM", "offscreen", "dummy"};
    struct Case {
        const char* runtimeDir;
        const char* waylandDisplay;
        std::string tried; // empty: SDL's own order
    };
    // With no runtime folder, an absolute display path is enough to keep Wayland, while the bare
    // name "wayland-0" is not.
    const Case cases[] = {
        {"/run/user/1000", nullptr, ""},
        {"/run/user/1000", "wayland-0", ""},
        {nullptr, "/run/user/1000/wayland-0", ""},
        {nullptr, nullptr, "x11,KMSDRM,offscreen,dummy"},
        {nullptr, "wayland-0", "x11,KMSDRM,offscreen,dummy"},
        // libwayland takes only an absolute runtime folder.
        {"relative/run", nullptr, "x11,KMSDRM,offscreen,dummy"},
        {"", "", "x11,KMSDRM,offscreen,dummy"},
    };
    // Null pointers become "(unset)" before they are streamed, as an ostream cannot print a null
    // string.
    for (const Case& c : cases)
        EXPECT_EQ(videoDriversToTry(c.runtimeDir, c.waylandDisplay, compiled), c.tried)
            << (c.runtimeDir ? c.runtimeDir : "(unset)") << " " << (c.waylandDisplay ? c.waylandDisplay : "(unset)");
}

} // namespace
} // namespace wk
