/*
 * Vets a picked file in steps that build on each other: its size on disk, then its first and last
 * few bytes, then a real decode through the image library. The first step that fails ends the
 * check with a message naming the file.
 */
#include "screens/contact/PickedPicture.hpp"

#include "platform/display/ImageLibrary.hpp"

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>

namespace wk {

namespace {

constexpr std::size_t kTailBytes = 64;
constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::string_view kPngEnd{"IEND"};
constexpr std::string_view kJpegStart{"\xFF\xD8\xFF", 3};
constexpr std::string_view kJpegEnd{"\xFF\xD9", 2};

std::string readAt(std::ifstream& in, std::streamoff offset, std::size_t count)
{
    std::string bytes(count, '\0');
    in.seekg(offset);
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    // A read cut short keeps only the bytes that arrived. On a file under eight bytes it also
    // leaves the stream failed, so the tail then comes back empty and the file is refused.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Both formats end in a fixed marker: a JPEG in its end-of-image marker (a camera may add a few bytes
// after it), a PNG in its IEND chunk.
bool isWhole(std::string_view head, std::string_view tail)
{
    // The closing chunk is 12 bytes: a 4-byte length, the type and a 4-byte checksum, so the type
    // starts 8 bytes before the end.
    if (head.starts_with(kPngSignature))
        return tail.size() >= 12 && tail.substr(tail.size() - 8, 4) == kPngEnd;
    if (head.starts_with(kJpegStart))
        return tail.find(kJpegEnd) != std::string_view::npos;
    return false;
}

} // namespace

Status checkPickedPicture(const std::filesystem::path& file, ImageLibrary& images)
{
    std::error_code error;
    std::uintmax_t bytes = std::filesystem::file_size(file, error);
    if (error)
        return Status::failure("cannot read " + file.string());
    if (bytes > kMaxPickedPictureBytes)
        return Status::failure(file.filename().string() + " is larger than 10 MB");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Status::failure("cannot open " + file.string());
    std::string head = readAt(in, 0, kPngSignature.size());
    // Capped at the file's size, or the unsigned subtraction below would wrap: a 40-byte file is
    // read from 0, a 200-byte one from 136.
    std::size_t tailBytes = static_cast<std::size_t>(std::min<std::uintmax_t>(bytes, kTailBytes));
    std::string tail = readAt(in, static_cast<std::streamoff>(bytes - tailBytes), tailBytes);
    if (!isWhole(head, tail))
        return Status::failure(file.filename().string() + " is not a whole JPEG or PNG picture");
    if (!images.naturalSize(ImageSource{file.string()}))
        return Status::failure(file.filename().string() + " cannot be decoded");
    return Status::success();
}

} // namespace wk
