/*
 * Answers a fixed set of /app paths from a table of page texts, and /app/share.jpg with a picture
 * painted in memory. appPage tries the table first, then the picture, and returns nothing for
 * other paths so the caller can go on looking.
 */
#include "seedservice/actions/AppPages.hpp"

#include "seedservice/pictures/ScreenshotPainter.hpp"

#include <array>
#include <mutex>

namespace seedservice {
namespace {

struct Page {
    std::string_view path;
    std::string_view title;
    std::string_view text;
};

constexpr std::array<Page, 4> kPages{{
    {"/app/store", "Worldkeys \xE2\x80\x94 For Stonebound", "The greatest collection of Stonebound seeds, for iPhone."},
    {"/app/review", "Write a review", "Tell other players what you think of Worldkeys \xE2\x80\x94 For Stonebound."},
    {"/app/facebook", "Worldkeys on Facebook", "News, seeds and screenshots from the Worldkeys community."},
    {"/app/maker", "The maker of Worldkeys", "Short messages from the people who make Worldkeys."},
}};

// Title and text go in unescaped, so a table entry must already be valid HTML; a bare < would be
// sent as markup.
std::string html(const Page& page)
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + std::string(page.title) +
        "</title></head>\n<body><h1>" + std::string(page.title) + "</h1><p>" + std::string(page.text) +
        "</p></body></html>\n";
}

// Painted once, on first request, from a fixed text.
const Result<std::string>& sharePicture()
{
    static std::once_flag painted;
    static std::optional<Result<std::string>> picture;
    // call_once makes simultaneous first requests wait for one painting. The result stays for the
    // life of the process, an error as much as a picture.
    std::call_once(painted, [] { picture = encodeJpeg(paintWorldMap("Worldkeys", 1)); });
    return *picture;
}

} // namespace

std::optional<Response> appPage(std::string_view path)
{
    for (const Page& page : kPages) {
        if (page.path == path)
            return Response{200, "text/html; charset=utf-8", html(page)};
    }
    if (path == "/app/share.jpg") {
        const auto& picture = sharePicture();
        if (!picture)
            return Response{500, "text/plain; charset=utf-8", picture.error() + "\n"};
        return Response{200, "image/jpeg", picture.value()};
    }
    return std::nullopt;
}

} // namespace seedservice
