#include "platform/net/GzipBody.hpp"

#include <zlib.h>

#include <array>

namespace wk {
namespace {

// zlib's window bits for the gzip wrapper rather than the bare zlib one.
constexpr int kGzipWindow = 15 + 16;

} // namespace

std::optional<std::string> gunzip(std::string_view compressed, std::size_t maxBytes)
{
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindow) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string plain;
    std::array<char, 16384> chunk{};
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        plain.append(chunk.data(), chunk.size() - stream.avail_out);
        if (plain.size() > maxBytes)
            result = Z_BUF_ERROR;
        else if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            result = Z_DATA_ERROR; // the input ended before the stream did: cut off
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return plain;
}

} // namespace wk
