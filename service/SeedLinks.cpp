/*
 * Writes a seed's link in two forms, one with the app's own scheme and one under the service base,
 * and reads both back. parseSeedLink finds the kind and leaves the rest to platformAndId, which
 * insists on a platform key and a plain positive id. The writers check nothing, so a link reads
 * back only if its platform and id meet those rules.
 */
#include "service/SeedLinks.hpp"

#include "data/Platform.hpp"

#include <charconv>

namespace wk {

namespace {

constexpr std::string_view kAppScheme = "worldkeys://";

std::optional<std::int64_t> wholeNumber(std::string_view text)
{
    std::int64_t value = 0;
    // Eighteen digits always fit in 64 bits. Refusing a leading zero leaves one spelling for each
    // id: "42" is read, "042" and "0" are not.
    if (text.empty() || text.size() > 18 || text.front() == '0')
        return std::nullopt;
    // from_chars would accept "-5", hence the lower bound; "42/" stops at the slash and fails the
    // end test.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1)
        return std::nullopt;
    return value;
}

// "PLATFORM/ID" after the kind.
std::optional<SeedLink> platformAndId(SeedLink::Kind kind, std::string_view rest)
{
    auto slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    std::string_view platform = rest.substr(0, slash);
    auto id = wholeNumber(rest.substr(slash + 1));
    if (!isPlatformKey(platform) || !id)
        return std::nullopt;
    return SeedLink{kind, std::string(platform), *id};
}

} // namespace

std::string appLink(const SeedLink& link)
{
    return std::string(kAppScheme) + (link.kind == SeedLink::Kind::Seed ? "seed/" : "upload/") + link.platform + "/" +
        std::to_string(link.id);
}

std::string webLink(std::string_view serviceBase, const SeedLink& link)
{
    return std::string(serviceBase) + (link.kind == SeedLink::Kind::Seed ? "s/" : "u/") + link.platform + "/" +
        std::to_string(link.id);
}

std::optional<SeedLink> parseSeedLink(std::string_view text)
{
    if (text.starts_with(kAppScheme)) {
        std::string_view rest = text.substr(kAppScheme.size());
        if (rest.starts_with("seed/"))
            return platformAndId(SeedLink::Kind::Seed, rest.substr(5));
        if (rest.starts_with("upload/"))
            return platformAndId(SeedLink::Kind::Upload, rest.substr(7));
        return std::nullopt;
    }
    std::string_view rest;
    if (text.starts_with("http://"))
        rest = text.substr(7);
    else if (text.starts_with("https://"))
        rest = text.substr(8);
    else
        return std::nullopt;
    // The path starts at the host's end; a query or fragment ends it.
    auto pathStart = rest.find('/');
    if (pathStart == std::string_view::npos)
        return std::nullopt;
    std::string_view path = rest.substr(pathStart);
    // Without "?" or "#" the search gives npos, and substr then keeps the whole path.
    path = path.substr(0, path.find_first_of("?#"));
    for (auto [marker, kind] : {std::pair{std::string_view("/s/"), SeedLink::Kind::Seed},
                                std::pair{std::string_view("/u/"), SeedLink::Kind::Upload}}) {
        // The last marker counts, so the service base may have folders of its own: "/a/s/P/42"
        // leaves "P/42". If that part is no valid link, the other marker is still tried.
        auto at = path.rfind(marker);
        if (at == std::string_view::npos)
            continue;
        if (auto link = platformAndId(kind, path.substr(at + marker.size())))
            return link;
    }
    return std::nullopt;
}

} // namespace wk
