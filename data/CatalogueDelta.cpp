/*
 * Names, packs and unpacks the deltas that lead from one catalogue file to another. Encoding
 * writes a readable head and appends the zlib-compressed changeset; decoding checks the head field
 * by field before it inflates anything, and answers with a failure text at the first thing that
 * does not fit. Whether the changeset suits a given catalogue is not judged here, only that the
 * container is whole.
 */
#include "data/CatalogueDelta.hpp"

#include "platform/core/Sha256.hpp"

#include <zlib.h>

#include <charconv>

namespace wk {
namespace {

// 2: the digest is made of range digests (CatalogueDigests); a reader of 1 refuses it and takes the whole file.
constexpr std::string_view kMagic = "catalogue-delta 2\n";
constexpr std::string_view kDeltaExtension = ".delta";
// The head is four short lines; anything longer is not a delta.
constexpr std::size_t kMaxHeadBytes = 512;

// Reads "<key> <value>\n" from the front of text.
bool takeField(std::string_view& text, std::string_view key, std::string_view& value)
{
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos)
        return false;
    std::string_view line = text.substr(0, end);
    // The size test comes before line[key.size()] so that the index stays inside the line. A key
    // followed by a space and nothing else passes with an empty value, which the caller's own
    // checks then refuse.
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ' ')
        return false;
    value = line.substr(key.size() + 1);
    // The text moves on only when the field matched, and value remains a view into the caller's
    // bytes.
    text.remove_prefix(end + 1);
    return true;
}

} // namespace

std::string catalogueDeltaName(std::string_view base, std::string_view target)
{
    return std::string(base) + "-" + std::string(target) + std::string(kDeltaExtension);
}

std::string catalogueDeltaPath(std::string_view base, std::string_view target)
{
    return "deltas/" + catalogueDeltaName(base, target);
}

bool isCatalogueDeltaName(std::string_view name)
{
    constexpr std::size_t kTag = 64;
    // Two tags of 64, a dash and ".delta" make 135 characters. The length is tested first, so the
    // substrings and name[kTag] that follow are in range.
    return name.size() == 2 * kTag + 1 + kDeltaExtension.size() && isSha256Hex(name.substr(0, kTag)) &&
        name[kTag] == '-' && isSha256Hex(name.substr(kTag + 1, kTag)) && name.ends_with(kDeltaExtension);
}

std::string encodeCatalogueDelta(const CatalogueDelta& delta)
{
    std::string out(kMagic);
    out += "base " + delta.base + "\ntarget " + delta.target + "\ndigest " + delta.digest + "\nsize " +
        std::to_string(delta.changeset.size()) + "\n\n";
    // compressBound gives the worst case to allocate; compress2 then overwrites packedSize with
    // the bytes really written, and the resize below drops the rest.
    uLongf packedSize = compressBound(static_cast<uLong>(delta.changeset.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(delta.changeset.data()), static_cast<uLong>(delta.changeset.size()), 6);
    packed.resize(packedSize);
    return out + packed;
}

Result<CatalogueDelta> decodeCatalogueDelta(std::string_view bytes, std::size_t maxChangesetBytes)
{
    using Answer = Result<CatalogueDelta>;
    if (!bytes.starts_with(kMagic))
        return Answer::failure("not a catalogue delta");
    std::size_t headEnd = bytes.find("\n\n");
    if (headEnd == std::string_view::npos || headEnd > kMaxHeadBytes)
        return Answer::failure("the delta's head is damaged");
    // The length keeps the first of the two newlines, because takeField needs one to end the size
    // line.
    std::string_view head = bytes.substr(kMagic.size(), headEnd + 1 - kMagic.size());
    std::string_view base, target, digest, size;
    // The fields must come in the order they are written in, and head.empty() refuses extra lines
    // after them.
    if (!takeField(head, "base", base) || !takeField(head, "target", target) || !takeField(head, "digest", digest) ||
        !takeField(head, "size", size) || !head.empty())
        return Answer::failure("the delta's head is damaged");
    if (!isSha256Hex(base) || !isSha256Hex(target) || !isSha256Hex(digest))
        return Answer::failure("the delta names no catalogue");
    std::size_t changesetSize = 0;
    auto parsed = std::from_chars(size.data(), size.data() + size.size(), changesetSize);
    // Checking where parsing stopped refuses a size such as "12x", which from_chars would
    // otherwise read as 12.
    if (parsed.ec != std::errc() || parsed.ptr != size.data() + size.size())
        return Answer::failure("the delta's head is damaged");
    // Tested before the buffer below is allocated, so the head cannot ask for more memory than the
    // caller allows.
    if (changesetSize > maxChangesetBytes)
        return Answer::failure("the delta is too large");

    CatalogueDelta delta{std::string(base), std::string(target), std::string(digest), std::string(changesetSize, '\0')};
    std::string_view packed = bytes.substr(headEnd + 2);
    // Goes in as the room available and comes out as the bytes written. A longer changeset makes
    // uncompress fail for want of room; a shorter one succeeds but fails the comparison with
    // changesetSize.
    uLongf unpacked = static_cast<uLongf>(changesetSize);
    int status = uncompress(reinterpret_cast<Bytef*>(delta.changeset.data()), &unpacked,
                            reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size()));
    if (status != Z_OK || unpacked != changesetSize)
        return Answer::failure("the delta's changeset is damaged");
    return delta;
}

} // namespace wk
