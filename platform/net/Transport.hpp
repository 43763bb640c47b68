#pragma once

#include "platform/core/Lifetime.hpp"
#include "platform/net/HttpHeaders.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace wk {

// Every answer is outside input: one held in memory is refused past a few megabytes unless a caller
// allows more.
inline constexpr std::size_t kMaxAnswerBytes = 4 * 1024 * 1024;

struct HttpRequest {
    enum class Method { Get, Post };
    Method method = Method::Get;
    std::string url;
    std::string body = {}; // POST only, sent as it is
    // Sent as they are; a header that is not isSendable is left out.
    HttpHeaders headers = {};
    // Asks for a compressed answer; the body is always handed over decompressed.
    bool acceptGzip = false;
    // A body longer than this, held in memory or written to disk, ends the transfer as an error.
    std::size_t maxBytes = kMaxAnswerBytes;
};

// What a request's completion reports. isError means no whole HTTP answer arrived (no connection, a
// stall, the time limit, a body past its size limit); an HTTP error status is an answer, with isError false.
struct HttpResponse {
    int status = 0;
    std::string body;
    bool isError = false;
    // The answer's headers, those of the last answer when redirects were followed.
    HttpHeaders headers = {};
};

// A download keeps its file only for a whole answer: 200, or 226 IM Used (RFC 3229) when the request
// offered to take such an answer with an A-IM header.
inline bool keepsDownload(int status, const HttpRequest& request)
{
    return status == 200 || (status == 226 && findHeader(request.headers, "A-IM").has_value());
}

using RequestId = std::uint64_t;
using Completion = std::function<void(const HttpResponse&)>;

// Asynchronous HTTP on the event thread: completions are delivered from poll(), once a frame.
// Every request is bound to an owner; destroying the owner cancels it and its completion never runs.
// Every transfer ends: one that receives nothing for a while, or runs past a time limit that fits its
// size, completes with isError.
class Transport {
public:
    virtual ~Transport() = default;

    virtual RequestId send(Owner& owner, HttpRequest request, Completion done) = 0;
    // GETs the request's url into `file`. The body goes to "file.part" first and is renamed over `file`
    // only on status 200; otherwise the part file is deleted and `file` is left as it was. The response
    // body is empty. A body cut off on the way, past request.maxBytes, or one that can't be written to
    // disk, completes with isError.
    virtual RequestId download(Owner& owner, HttpRequest request, std::filesystem::path file, Completion done) = 0;
    RequestId download(Owner& owner, std::string url, std::filesystem::path file, Completion done)
    {
        return download(owner, HttpRequest{HttpRequest::Method::Get, std::move(url)}, std::move(file), std::move(done));
    }
    virtual void cancel(RequestId id) = 0;
    virtual std::size_t pendingCount() const = 0;
    // Delivers the completions that are due at nowMs (virtual or real milliseconds).
    virtual void poll(double nowMs) = 0;
    // Real time: sleeps until a transfer may have news for poll() or timeoutMs pass.
    virtual void waitForActivity(double timeoutMs)
    {
        if (timeoutMs > 0)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(timeoutMs));
    }
    // The one blocking call: a GET that holds the event thread until it answers or timeoutMs passes.
    virtual std::optional<HttpResponse> blockingGet(const std::string& url, int timeoutMs) = 0;
};

} // namespace wk
