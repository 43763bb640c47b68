/*
 * Builds the small HTML page behind a shared link. sharePage splits the path into kind, platform
 * and id, findShared reads the matching seed or upload from the store into a SharedSeed, and
 * pageOf renders both kinds the same way. Nothing is kept between requests. Record text stays raw
 * until pageOf escapes it where it enters the markup, while the picture path is percent-encoded
 * segment by segment as findShared builds it.
 */
#include "seedservice/actions/SharePages.hpp"
#include "platform/core/HtmlEscape.hpp"

#include "seedservice/core/Platforms.hpp"
#include "seedservice/core/Responses.hpp"
#include "seedservice/core/SeedKey.hpp"
#include "seedservice/store/Store.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace seedservice {
namespace {

using wk::escapeHtml;

// findShared fills this by position, so the order of the fields matters. An empty picture means
// the page shows none.
struct SharedSeed {
    std::string kind; // "seed" or "upload", as the app's link names it
    std::string platform;
    int64_t id = 0;
    std::string seed;
    std::string header;
    std::string directions;
    // The first screenshot's path under the service, when there is one.
    std::string picture;
};

// A path segment of a picture's address: anything but the unreserved characters is percent-encoded.
std::string escapeSegment(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (char byte : text) {
        // Where char is signed, a byte above 0x7F would be negative and c >> 4 would index before
        // kHex.
        auto c = static_cast<unsigned char>(byte);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~';
        if (plain) {
            escaped += static_cast<char>(c);
        } else {
            // A space, 0x20, becomes %20, and a slash becomes %2F, so a value cannot add a level
            // to the path.
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0xF];
        }
    }
    return escaped;
}

// A host name, an IPv4 address or a bracketed IPv6 one, with a port; anything else names no host.
bool isPlainHost(std::string_view host)
{
    // With no slash, '@', '?' or quote let through, the host cannot spill into the rest of the
    // address.
    return !host.empty() && host.size() <= 255 && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
            c == ':' || c == '[' || c == ']';
    });
}

// One line, at most this many bytes, cut at a character boundary.
std::string shortened(std::string text, std::size_t most)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    if (text.size() <= most)
        return text;
    std::size_t cut = most;
    // With most at 200 and a two-byte character at bytes 199 and 200, byte 200 is a continuation
    // byte, so cut steps back to 199 and the character is dropped whole. The three-byte ellipsis
    // comes on top of the limit.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "\xE2\x80\xA6";
}

std::optional<SharedSeed> findShared(Store& store, std::string_view kind, const std::string& platform, int64_t id)
{
    SharedSeed shared;
    if (kind == "s") {
        // A failed read and an absent seed both end as none, which sharePage answers with 404.
        auto found = store.seed(platform, id);
        if (!found || !found.value())
            return std::nullopt;
        const SeedRecord& seed = *found.value();
        shared = {"seed", platform, id, seed.seed, seed.header, seed.directions, {}};
        if (seed.pictures > 0)
            shared.picture = "/seeds/" + escapeSegment(platform) + "/" + escapeSegment(seed.version) + "/" +
                escapeSegment(seed.filename + "1.jpg");
        return shared;
    }
    // Uploads are looked up by id alone, so the platform from the link is compared afterwards.
    auto found = store.upload(id);
    // Only what the uploads list shows may be shared: an upload waiting for approval has no page.
    if (!found || !found.value() || found.value()->status != Moderation::Approved ||
        found.value()->platform != platform)
        return std::nullopt;
    const StoredUpload& upload = *found.value();
    shared = {"upload", platform, id, upload.seed, upload.header, upload.directions, {}};
    // A date of "2024-03-09" gives the folders "2024" and "03-09", as in uploadPictureFolder; six
    // characters are the least that leave something after position 5.
    if (upload.pictures > 0 && upload.date.size() >= 6)
        shared.picture = "/seeds/user_uploads/" + escapeSegment(platform) + "/" + escapeSegment(upload.version) + "/" +
            escapeSegment(upload.date.substr(0, 4)) + "/" + escapeSegment(upload.date.substr(5)) + "/" +
            escapeSegment(upload.filename + "1.jpg");
    return shared;
}

std::string pageOf(const SharedSeed& shared, const std::string& host)
{
    std::string title = shared.header.empty() ? shared.seed : shared.header;
    // The directions are shortened before escaping, so the cut cannot fall inside an HTML entity.
    std::string description =
        "Seed " + shared.seed + " for " + shared.platform + ". " + shortened(shared.directions, 200);
    std::string appLink = "worldkeys://" + shared.kind + "/" + shared.platform + "/" + std::to_string(shared.id);
    // Without a usable host the picture stays a path from the root, which a browser resolves
    // against the page's own address.
    std::string picture =
        shared.picture.empty() || !isPlainHost(host) ? shared.picture : "http://" + host + shared.picture;
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>" + escapeHtml(title) +
        " \xE2\x80\x94 Worldkeys</title>\n<meta property=\"og:title\" content=\"" + escapeHtml(title) +
        "\">\n<meta property=\"og:description\" content=\"" + escapeHtml(description) + "\">\n";
    if (!picture.empty())
        page += "<meta property=\"og:image\" content=\"" + escapeHtml(picture) + "\">\n";
    page += "</head>\n<body><h1>" + escapeHtml(title) + "</h1>\n<p>Seed: <b>" + escapeHtml(shared.seed) + "</b></p>\n";
    if (!picture.empty())
        page += "<p><img src=\"" + escapeHtml(picture) + "\" alt=\"\" width=\"320\"></p>\n";
    page += "<p><a href=\"" + escapeHtml(appLink) + "\">Open in Worldkeys</a></p>\n</body></html>\n";
    return page;
}

} // namespace

std::optional<Response> sharePage(Store& store, const Request& request)
{
    std::string_view path = request.path;
    // None tells the caller that the path is not a share link; a share link that leads nowhere
    // gets a 404 instead.
    if (!path.starts_with("/s/") && !path.starts_with("/u/"))
        return std::nullopt;
    // Both prefixes are three characters long: "/u/PLATFORM/42" gives the kind "u" and the rest
    // "PLATFORM/42".
    std::string_view kind = path.substr(1, 1);
    std::string_view rest = path.substr(3);
    auto slash = rest.find('/');
    if (slash == std::string_view::npos)
        return refuse(404, "no such seed");
    std::string platform(rest.substr(0, slash));
    auto id = parseId(rest.substr(slash + 1));
    if (!platformKey(platform) || !id)
        return refuse(404, "no such seed");
    auto shared = findShared(store, kind, platform, *id);
    if (!shared)
        return refuse(404, "no such seed");
    Response page{200, "text/html; charset=utf-8", pageOf(*shared, request.host)};
    page.headers = {{"X-Content-Type-Options", "nosniff"}};
    return page;
}

} // namespace seedservice
