/*
 * Reads one input as an HTTP request and takes it through framing, parsing and the router,
 * trapping when a result breaks a rule. The head is first cut into views that point into the
 * input; an accepted one is then copied into a Request that owns its text. The catalogue and
 * router are built on the first input that comes in and shared by the later ones.
 */
#include "seedservice/core/Limits.hpp"
#include "seedservice/http/RequestFraming.hpp"
#include "seedservice/http/Router.hpp"
#include "seedservice/store/Store.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace seedservice;

// A small catalogue served by a router, made once per fuzzing process and removed when it ends.
struct Service {
    // The process id in the folder name keeps fuzzers running side by side apart. A trap skips the
    // destructor, so a folder left under the same id is cleared first.
    Service()
        : dir(std::filesystem::temp_directory_path() / ("request-framing-fuzz-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        auto opened = Store::open(dir / "store.sqlite");
        if (!opened)
            __builtin_trap();
        store.emplace(std::move(opened.value()));
        if (!store->addVersion({"PC", "1.8", Latest::Yes}))
            __builtin_trap();
        if (!store->insertSeeds({{"PC", 1, "Glacier", "Ice spikes", "Ann", "Spikes at 10, 64, -20", "glacier", 2, 0, 0,
                                  "1.8", "Ice, Snow", 0}},
                                UnknownVersions::Refuse))
            __builtin_trap();
        router = std::make_unique<Router>(*store, dir);
    }
    ~Service()
    {
        // Taken down in reverse order of construction: the router was built from the store, and
        // the store's file lies in the folder.
        router.reset();
        store.reset();
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    std::optional<Store> store;
    std::unique_ptr<Router> router;
};

// Takes the next line off the front of the text and returns it without its line break. "A\r\nB"
// gives "A" and leaves "B"; the next call finds no break, gives "B" and leaves the text empty,
// which ends the caller's loop.
std::string_view lineAt(std::string_view& text)
{
    std::size_t end = text.find("\r\n");
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 2);
    return line;
}

bool hasHeader(const Response& answer, std::string_view name, std::string_view value)
{
    for (const auto& [key, text] : answer.headers)
        if (key == name && text == value)
            return true;
    return false;
}

// The first header of that exact spelling wins; an absent header and one with an empty value both
// give an empty view.
std::string_view headerValue(const RequestHead& head, std::string_view name)
{
    for (const auto& [key, value] : head.headers)
        if (key == name)
            return value;
    return {};
}

} // namespace

// Any bytes, read as a request head the way the server receives it: the framing checks and the query
// parser decide, and a request left on an event loop is answered there.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Service service;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t headEnd = bytes.find("\r\n\r\n");
    std::string_view headText = bytes.substr(0, headEnd);
    // Without a blank line the whole input is the head and the body is empty; otherwise 4 skips
    // the two line breaks.
    std::string_view body = headEnd == std::string_view::npos ? std::string_view{} : bytes.substr(headEnd + 4);

    // "METHOD TARGET VERSION", then "Name: value" lines.
    std::string_view requestLine = lineAt(headText);
    std::size_t firstSpace = requestLine.find(' ');
    std::size_t lastSpace = requestLine.rfind(' ');
    // The target runs from the first space to the last, so blanks inside it reach the framing
    // check: "GET /a b HTTP/1.1" has spaces at 3, 6 and 8 and gives the four characters "/a b".
    // With a single space both positions are equal and the input is dropped.
    if (firstSpace == std::string_view::npos || lastSpace <= firstSpace)
        return 0;
    RequestHead head{requestLine.substr(0, firstSpace), requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1)};
    while (!headText.empty()) {
        std::string_view line = lineAt(headText);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        head.headers.emplace_back(line.substr(0, colon), value);
    }

    Framing framing = frameRequest(head);
    if (framing.refusal) {
        int status = framing.refusal->status;
        // A refusal has to close the connection, because the end of the refused request, and so
        // the start of the next one, is not known.
        if ((status != 400 && status != 413 && status != 501) || !hasHeader(*framing.refusal, "Connection", "close"))
            __builtin_trap();
        return 0;
    }
    for (char c : head.target)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            __builtin_trap();
    // A chunked body has no length known beforehand, so its announced size must stay 0.
    if (framing.announced > kMaxBodyBytes || (framing.chunked && framing.announced != 0))
        __builtin_trap();
    if (head.method != "POST" && (framing.chunked || framing.announced > kMaxIgnoredBodyBytes))
        __builtin_trap();

    Request request;
    request.method = std::string(head.method);
    std::size_t question = head.target.find('?');
    request.path = std::string(head.target.substr(0, question));
    if (question != std::string_view::npos)
        request.query = std::string(head.target.substr(question + 1));
    // Chunked bytes are passed on raw, with their chunk sizes still in them. Otherwise the body is
    // cut to the announced size, or is shorter when fewer bytes came: 10 announced with 4 present
    // gives 4.
    request.body = std::string(body.substr(0, framing.chunked ? body.size() : framing.announced));
    request.ifNoneMatch = std::string(headerValue(head, "If-None-Match"));
    request.acceptEncoding = std::string(headerValue(head, "Accept-Encoding"));
    ParsedRequest parsed = Router::parse(std::move(request));
    // What is placed on a writer or a worker changes the store or takes long; only the loop's part runs here.
    if (parsed.answerOn != AnswerOn::Loop)
        return 0;
    Response answer = service.router->handle(parsed.request);
    switch (answer.status) {
    case 200:
    case 304:
    case 400:
    case 404:
    case 405:
    case 413: break;
    default: __builtin_trap();
    }
    if (answer.status >= 400 && (answer.body.empty() || answer.body.back() != '\n'))
        __builtin_trap();
    return 0;
}
