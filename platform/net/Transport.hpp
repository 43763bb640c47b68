#pragma once

#include "platform/core/Lifetime.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace wk {

struct HttpRequest {
    enum class Method { Get, Post };
    Method method = Method::Get;
    std::string url;
    std::string body; // POST only, sent as it is
};

// What a request's completion reports. isError means no HTTP answer arrived at all (no connection,
// time-out); an HTTP error status is an answer, with isError false.
struct HttpResponse {
    int status = 0;
    std::string body;
    bool isError = false;
};

using RequestId = std::uint64_t;
using Completion = std::function<void(const HttpResponse&)>;

// Asynchronous HTTP on the event thread: completions are delivered from poll(), once a frame.
// Every request is bound to an owner; destroying the owner cancels it and its completion never runs.
class Transport {
public:
    virtual ~Transport() = default;

    virtual RequestId send(Owner& owner, HttpRequest request, Completion done) = 0;
    // GETs url into `file`. The body goes to "file.part" first and is renamed over `file` only on status
    // 200; otherwise the part file is deleted and `file` is left as it was. The response body is empty.
    // A body cut off on the way, or one that can't be written to disk, completes with isError.
    virtual RequestId download(Owner& owner, std::string url, std::filesystem::path file, Completion done) = 0;
    virtual void cancel(RequestId id) = 0;
    virtual std::size_t pendingCount() const = 0;
    // Delivers the completions that are due at nowMs (virtual or real milliseconds).
    virtual void poll(double nowMs) = 0;
    // The one blocking call: a GET that holds the event thread until it answers or timeoutMs passes.
    virtual std::optional<HttpResponse> blockingGet(const std::string& url, int timeoutMs) = 0;
};

} // namespace wk
