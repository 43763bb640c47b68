/*
 * Checks ease() against a table in which each row gives an easing, a progress value and the result
 * it must yield, all run by one loop. The rows cover end points, points between them and progress
 * outside 0 to 1.
 */
#include "platform/core/Easing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace wk {
namespace {

struct EasingPoint {
    Easing easing;
    float t;
    float expected;
};

TEST(Easing, KnownPoints)
{
    // InOutExpo at 0.25 is half of InExpo at 0.5: 2^-5 / 2 = 0.015625.
    const EasingPoint points[] = {
        {Easing::Linear, 0, 0},
        {Easing::Linear, 0.25f, 0.25f},
        {Easing::Linear, 1, 1},
        {Easing::InOutQuad, 0.25f, 0.125f},
        {Easing::InOutQuad, 0.5f, 0.5f},
        {Easing::InOutQuad, 0.75f, 0.875f},
        {Easing::OutQuad, 0.5f, 0.75f},
        {Easing::OutQuad, 1, 1},
        {Easing::InExpo, 0, 0},
        {Easing::InExpo, 0.5f, std::pow(2.0f, -5.0f)},
        {Easing::InExpo, 1, 1},
        {Easing::OutExpo, 0, 0},
        {Easing::OutExpo, 0.5f, 1 - std::pow(2.0f, -5.0f)},
        {Easing::OutExpo, 1, 1},
        {Easing::InOutExpo, 0, 0},
        {Easing::InOutExpo, 0.25f, std::pow(2.0f, -5.0f) / 2},
        {Easing::InOutExpo, 0.5f, 0.5f},
        {Easing::InOutExpo, 1, 1},
        // Progress outside [0, 1] is clamped, so an overshooting frame never overshoots the motion.
        {Easing::OutQuad, 1.5f, 1},
        {Easing::InOutQuad, -0.5f, 0},
    };
    // All rows fail at the same source line, so the message carries the easing's number and t to
    // tell them apart.
    for (const auto& point : points)
        EXPECT_NEAR(ease(point.easing, point.t), point.expected, 1e-5f)
            << "easing " << static_cast<int>(point.easing) << " at " << point.t;
}

} // namespace
} // namespace wk
