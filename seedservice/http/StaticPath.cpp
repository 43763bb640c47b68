/*
 * Maps a requested relative path to a file on disk in two stages: the text is checked segment by
 * segment, then the path is resolved through symlinks and compared with the resolved root.
 */
#include "seedservice/http/StaticPath.hpp"

#include <algorithm>

namespace seedservice {
namespace {

bool hasSafeSegments(std::string_view relative)
{
    if (relative.empty() || relative.size() > 1024)
        return false;
    if (relative.find('\0') != std::string_view::npos || relative.find('\\') != std::string_view::npos)
        return false;
    while (true) {
        std::size_t slash = relative.find('/');
        std::string_view segment = relative.substr(0, slash);
        // An empty segment covers a leading, doubled or trailing slash: /a, a//b and a/ all fail
        // here.
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        relative.remove_prefix(slash + 1);
    }
}

// Compares whole components, so /data/seeds2 is not inside /data/seeds; the root itself does not
// count either.
bool isInside(const std::filesystem::path& root, const std::filesystem::path& candidate)
{
    auto [rootEnd, candidateEnd] = std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end());
    return rootEnd == root.end() && candidateEnd != candidate.end();
}

} // namespace

std::optional<std::filesystem::path> resolveStaticFile(const std::filesystem::path& root, std::string_view relative)
{
    if (!hasSafeSegments(relative))
        return std::nullopt;
    std::error_code error;
    std::filesystem::path canonicalRoot = std::filesystem::canonical(root, error);
    if (error)
        return std::nullopt;
    // Resolving also fails for a missing file, which therefore yields none.
    std::filesystem::path file = std::filesystem::canonical(root / std::filesystem::path(relative), error);
    if (error || !isInside(canonicalRoot, file))
        return std::nullopt;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    return file;
}

} // namespace seedservice
