/*
 * Feeds pictures made in memory, sound, cut short or lying about their size, to the three steps of
 * reading a picture. readPictureHeader finds type and size from the bytes, checkPictureSize
 * applies the limit to that header, and readPicture goes from the bytes to a surface. The tests
 * keep the steps apart, so that a header can be readable and its size still be refused.
 */
#include "platform/picture/PictureDecoder.hpp"
#include "platform/picture/PictureHeader.hpp"
#include "tests/pictures/HostilePictures.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace wk {
namespace {

// Rows for unreadable bytes leave out the last three fields; the loop skips those before comparing
// type and size.
struct HeaderCase {
    const char* name;
    std::string bytes;
    bool readable;
    PictureType type = PictureType::Jpeg;
    int width = 0;
    int height = 0;
};

TEST(PictureHeader, TypeAndSizeComeFromTheBytesAlone)
{
    std::string sound = pictures::jpeg(64, 42);
    // The JPEG start marker followed straight by the end marker FF D9, so a scan meets no frame
    // header.
    std::string withoutFrame = sound.substr(0, 2) + "\xFF\xD9";
    // A segment whose length runs past the end of the file.
    std::string overlong = sound.substr(0, 4) + "\xFF\xF0" + sound.substr(6, 10);
    std::string png = pictures::png(30, 20);
    // The last 12 bytes of a PNG are its IEND chunk: four each for length, type and checksum, with
    // no data between.
    std::string pngCut = png.substr(0, png.size() - 12);
    // The chunk after IHDR claims two gigabytes.
    std::string pngOverlong = png;
    // The PNG signature takes 8 bytes and the IHDR chunk 25 (4 length, 4 type, 13 data, 4
    // checksum), so offset 33 is the length field of the next chunk.
    pngOverlong.replace(33, 4, "\x7F\xFF\xFF\xF0");
    const HeaderCase cases[] = {
        {"JPEG", sound, true, PictureType::Jpeg, 64, 42},
        {"PNG", pictures::png(30, 20), true, PictureType::Png, 30, 20},
        {"JPEG claiming 20000 x 20000", pictures::jpegClaiming(20000, 20000), true, PictureType::Jpeg, 20000, 20000},
        {"SVG", pictures::svgOfSize(30000, 30000), false},
        {"HTML", pictures::kHtmlPage, false},
        {"garbage", pictures::garbage(), false},
        {"empty", "", false},
        {"JPEG start only", sound.substr(0, 2), false},
        {"JPEG cut inside its header", sound.substr(0, 30), false},
        {"JPEG ending before a frame", withoutFrame, false},
        {"JPEG with an overlong segment", overlong, false},
        {"PNG signature only", pictures::png(30, 20).substr(0, 12), false},
        {"PNG cut before its end", pngCut, false},
        {"PNG whose chunk claims more than the file holds", pngOverlong, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto header = readPictureHeader(c.bytes);
        // An assertion rather than an expectation, because value() below needs a header that was
        // read.
        ASSERT_EQ(header.ok(), c.readable);
        if (!c.readable)
            continue;
        EXPECT_EQ(header.value().type, c.type);
        EXPECT_EQ(header.value().width, c.width);
        EXPECT_EQ(header.value().height, c.height);
    }
}

TEST(PictureHeader, SizesUpToTheLimitPassAndBeyondItAreRefused)
{
    struct SizeCase {
        int width;
        int height;
        bool taken;
    };
    const SizeCase cases[] = {{640, 424, true},
                              {kMaxPictureSide, kMaxPictureSide, true},
                              {kMaxPictureSide + 1, 1, false},
                              {1, kMaxPictureSide + 1, false},
                              {16000, 16000, false},
                              {0, 424, false},
                              {640, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto header = readPictureHeader(pictures::jpegClaiming(c.width, c.height));
        // Even a zero or oversized side gives a readable header here; the refusal has to come from
        // checkPictureSize.
        ASSERT_TRUE(header);
        EXPECT_EQ(checkPictureSize(header.value()).ok(), c.taken);
    }
}

TEST(ReadPicture, DecodesByTheSniffedTypeAndKeepsLargePicturesReduced)
{
    auto small = readPicture(pictures::png(30, 20));
    ASSERT_TRUE(small) << small.error();
    EXPECT_EQ(small.value().surface->w, 30);
    EXPECT_EQ(small.value().width, 30);

    // heldSide bounds the longer side of the surface: 2000 x 1000 is held as 500 x 250, while
    // width and height still report the picture's own size.
    auto large = readPicture(pictures::jpeg(2000, 1000), PictureLimits{.heldSide = 500});
    ASSERT_TRUE(large) << large.error();
    EXPECT_EQ(large.value().width, 2000);
    EXPECT_EQ(large.value().height, 1000);
    EXPECT_EQ(large.value().surface->w, 500);
    EXPECT_EQ(large.value().surface->h, 250);
    // The reduction is of the picture, not a blank: the ramp still runs from dark to light.
    auto* pixels = static_cast<Uint32*>(large.value().surface->pixels);
    Uint8 r0, g0, b0, r1, g1, b1;
    // The pitch is in bytes, so a quarter of it is the row length in 32-bit pixels. Row 125 is the
    // middle of 250. Column 10 stands for x = 40 in the source, where the ramp's red is 40 * 255 /
    // 2000 = 5, and column 490 for x = 1960 with red 249; the bounds 30 and 220 leave room for
    // JPEG loss and scaling.
    SDL_GetRGB(pixels[125 * large.value().surface->pitch / 4 + 10], large.value().surface->format, &r0, &g0, &b0);
    SDL_GetRGB(pixels[125 * large.value().surface->pitch / 4 + 490], large.value().surface->format, &r1, &g1, &b1);
    EXPECT_LT(r0, 30);
    EXPECT_GT(r1, 220);
}

TEST(ReadPicture, RefusesWhatItCannotOrMustNotDecode)
{
    std::string jpegFramedPng = pictures::png(30, 20);
    const std::pair<const char*, std::string> cases[] = {
        {"16000 x 16000 JPEG header", pictures::jpegClaiming(16000, 16000)},
        {"SVG", pictures::svgOfSize(30000, 30000)},
        {"HTML", pictures::kHtmlPage},
        {"garbage", pictures::garbage()},
        {"empty", ""},
        {"JPEG header, no picture", pictures::jpeg(64, 42).substr(0, 200)},
        {"PNG cut after its header", pictures::png(64, 42).substr(0, 60)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(readPicture(bytes));
    }
}

} // namespace
} // namespace wk
