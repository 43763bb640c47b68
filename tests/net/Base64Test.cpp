/*
 * Checks the encoder and decoder against published vectors in both directions, then against a
 * longer binary string, and finally feeds the decoder text that it must refuse.
 */
#include "platform/net/Base64.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

struct Vector {
    std::string bytes;
    std::string text;
};

class Base64Vectors : public testing::TestWithParam<Vector> {};

TEST_P(Base64Vectors, EncodesAndDecodes)
{
    const auto& v = GetParam();
    EXPECT_EQ(base64Encode(v.bytes), v.text);
    EXPECT_EQ(base64Decode(v.text), v.bytes);
}

// RFC 4648 section 10, plus bytes that use "+" and "/".
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Vectors,
                         testing::Values(Vector{"", ""}, Vector{"f", "Zg=="}, Vector{"fo", "Zm8="},
                                         Vector{"foo", "Zm9v"}, Vector{"foob", "Zm9vYg=="}, Vector{"fooba", "Zm9vYmE="},
                                         Vector{"foobar", "Zm9vYmFy"}, Vector{"\xfb\xff\xbf", "+/+/"},
                                         Vector{"\xff\xd8\xff\xe0", "/9j/4A=="}));

TEST(Base64, BinaryRoundTripHasNoLineBreaks)
{
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    auto text = base64Encode(bytes);
    // 3000 bytes make 1000 groups of three, each encoded as 4 characters, so there is no padding.
    EXPECT_EQ(text.size(), 4000u);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(base64Decode(text), bytes);
}

TEST(Base64, RejectsMalformedText)
{
    // Covers missing, surplus and misplaced padding, the URL-safe characters - and _, and
    // whitespace, which the decoder does not skip.
    for (std::string bad : {"Zg=", "Zm9", "Zg==Zg==", "Z===", "====", "Zm9v\n", "Zm-v", "Zm_v", "Z=g=", "Zm 9v"})
        EXPECT_EQ(base64Decode(bad), std::nullopt) << bad;
}

} // namespace
} // namespace wk
