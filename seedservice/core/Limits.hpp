#pragma once

#include <cstddef>
#include <cstdint>

namespace seedservice {

// Bounds on what one request may bring; larger input is refused with 400 before anything is stored. An
// upload's typed values are bounded by protocol/UploadLimits.hpp, which the app reads too.
inline constexpr std::size_t kMaxBodyBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxImageBytes = 2 * 1024 * 1024;
inline constexpr int kMaxImages = 4;
// A typed search, as the search fields send it.
inline constexpr std::size_t kMaxSearchBytes = 200;
inline constexpr std::size_t kMaxCommentBytes = 1000;
inline constexpr std::size_t kMaxNicknameBytes = 20;
inline constexpr std::size_t kMaxVersionBytes = 30;
inline constexpr std::size_t kMaxUdidBytes = 128;
inline constexpr std::size_t kMaxPushTokenBytes = 512;
inline constexpr std::size_t kMaxFilterWordBytes = 50;
inline constexpr std::size_t kMaxFilterTerms = 32;
inline constexpr std::size_t kMaxFileStemBytes = 40;
inline constexpr std::size_t kMaxSocialFieldBytes = 2000;
inline constexpr std::size_t kMaxNewsBytes = 4000;
inline constexpr std::size_t kMaxNewsHeaderBytes = 120;
inline constexpr int kMaxPageSize = 200;
// The social feed keeps only its most recent posts.
inline constexpr int64_t kKeptSocialPosts = 1000;
// Uploads waiting for a moderator in all (per device: the protocol's); more are refused until some are decided.
inline constexpr int64_t kMaxPendingUploads = 200;
// The same upload sent again by a device within this many seconds is a resend: stored once, answered alike.
inline constexpr int64_t kResendSeconds = 600;
// Nicknames held for one device; claiming one more gives up the one it claimed longest ago.
inline constexpr int kMaxNicknamesPerDevice = 3;

} // namespace seedservice
