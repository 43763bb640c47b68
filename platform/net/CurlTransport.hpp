#pragma once

#include "platform/core/OwnerBound.hpp"
#include "platform/net/Transport.hpp"

#include <curl/curl.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace wk {

// HTTP over real sockets with libcurl's multi interface, driven from poll() on the event thread: each poll
// moves every transfer along without blocking and delivers the ones that have finished.
class CurlTransport final : public Transport {
public:
    struct Limits {
        long connectTimeoutMs = 10'000;
        // No byte for this long ends a transfer, whatever its size; short enough that start-up can try
        // again before its fallback.
        long stallSeconds = 6;
        // A request may take this long plus a millisecond per 16 bytes of its body, so a large upload on a
        // slow line is not cut off; a download this long plus a millisecond per kilobyte it may bring.
        long requestTimeoutMs = 30'000;
        long downloadBaseTimeoutMs = 60'000;
        // At most as many as the service has worker threads.
        long maxHostConnections = 8;
    };

    CurlTransport();
    explicit CurlTransport(Limits limits);
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    RequestId send(Owner& owner, HttpRequest request, Completion done) override;
    using Transport::download;
    RequestId download(Owner& owner, HttpRequest request, std::filesystem::path file, Completion done) override;
    void cancel(RequestId id) override;
    std::size_t pendingCount() const override { return m_transfers.size(); }
    void poll(double nowMs) override;
    void waitForActivity(double timeoutMs) override;
    std::optional<HttpResponse> blockingGet(const std::string& url, int timeoutMs) override;

private:
    struct Transfer;

    RequestId start(Owner& owner, HttpRequest request, std::optional<std::filesystem::path> file, Completion done);
    void configure(CURL* easy, const std::string& url, long timeoutMs) const;
    long timeLimitMs(const HttpRequest& request, bool isDownload) const;
    void forgetFailedStart(RequestId id);

    Limits m_limits;
    CURLM* m_multi;
    OwnerBound<std::unique_ptr<Transfer>> m_transfers;
    // Transfers that curl refused to take on; they fail at the next poll, like any other failure.
    std::vector<std::pair<RequestId, CURLcode>> m_failedToStart;
};

} // namespace wk
