/*
 * Compresses a string in memory in a single deflate pass, into a buffer sized in advance, then
 * trims it to the bytes written.
 */
#pragma once

#include <zlib.h>

#include <string>
#include <string_view>

namespace wk::test {

// A body as a service sends it with "Content-Encoding: gzip".
inline std::string gzip(std::string_view plain)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = static_cast<uInt>(plain.size());
    std::string compressed(deflateBound(&stream, static_cast<uLong>(plain.size())), '\0');
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    deflate(&stream, Z_FINISH);
    compressed.resize(stream.total_out);
    deflateEnd(&stream);
    return compressed;
}

} // namespace wk::test
