#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wk::protocol {

// What the service takes in an upload: the bounds of each typed value, in bytes after URL-decoding, and
// how many uploads of one device may wait for review. The suggest form refuses before sending what the
// service would refuse, so both read these.

struct UploadField {
    std::string_view key; // the query key the value is sent under
    std::size_t minBytes;
    std::size_t maxBytes;
};

inline constexpr UploadField kUploadName{"from", 1, 60};
inline constexpr UploadField kUploadSeed{"seed", 1, 100};
inline constexpr UploadField kUploadDescription{"addText", 0, 4000};

inline constexpr std::int64_t kMaxWaitingUploadsPerDevice = 5;

// An upload refused because this device's uploads already wait in full.
inline constexpr int kDeviceUploadsWaitingStatus = 429;
// An upload the service can't take just now: it holds all the uploads it will hold for review, or is busy with
// the pictures of others.
inline constexpr int kServiceBusyStatus = 503;

// The body of the 400 answer to a value outside its bounds, so the app can name the field.
inline std::string lengthRefusal(std::string_view key) { return "bad length of " + std::string(key); }

} // namespace wk::protocol
