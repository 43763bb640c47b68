#pragma once

#include "platform/core/OwnerBound.hpp"
#include "platform/net/Transport.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wk {

// A transport without sockets: each request goes to a handler in this process, which answers at once; the
// answer is delivered after a delay on the clock that poll() is given. Switches make the network misbehave,
// for every request or for those whose URL contains a text.
class InProcessTransport final : public Transport {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    static constexpr double kDefaultDelayMs = 20;
    // As long as CurlTransport waits for a byte before it gives a transfer up.
    static constexpr double kDefaultStallMs = 6'000;

    enum class Damage { CutInHalf, Garble };

    explicit InProcessTransport(Handler handler, double delayMs = kDefaultDelayMs);
    ~InProcessTransport() override;

    RequestId send(Owner& owner, HttpRequest request, Completion done) override;
    using Transport::download;
    RequestId download(Owner& owner, HttpRequest request, std::filesystem::path file, Completion done) override;
    void cancel(RequestId id) override;
    std::size_t pendingCount() const override { return m_pending.size(); }
    void poll(double nowMs) override;
    std::optional<HttpResponse> blockingGet(const std::string& url, int timeoutMs) override;

    // An empty urlPart matches every request. Later switches win over earlier ones of the same kind.
    // Dropped requests never reach the handler and never answer.
    void drop(std::string urlPart = {});
    // A service that takes the request and never answers: it never reaches the handler, and completes with
    // isError once stallMs have passed, as a real transfer's stall limit ends it.
    void stall(std::string urlPart = {});
    void delay(double ms, std::string urlPart = {});
    // The request never reaches the handler and completes with isError.
    void fail(std::string urlPart = {});
    void setStatus(int status, std::string urlPart = {});
    // The handler still runs, but its answer's body is replaced, as a service answering otherwise would;
    // the new body is not compressed.
    void setBody(std::string body, std::string urlPart = {});
    void damage(Damage how, std::string urlPart = {});
    // Adds a header to the handler's answer, replacing one of that name.
    void setHeader(std::string name, std::string value, std::string urlPart = {});
    void clearSwitches();

    // Every request handed over so far, downloads and blocking GETs included, in the order they were made.
    const std::vector<HttpRequest>& sent() const { return m_sent; }

private:
    struct Switch {
        enum class Kind { Drop, Stall, Delay, Fail, Status, Body, Damage, Header };
        Kind kind;
        std::string urlPart;
        double delayMs = 0;
        int status = 0;
        Damage damage = Damage::CutInHalf;
        std::string body = {};
        HttpHeader header = {};
    };
    enum class Fate { Answer, Drop, Stall, Fail };
    struct Pending {
        double dueMs;
        Fate fate;
        HttpResponse response;
        std::size_t maxBytes;
        std::optional<std::filesystem::path> file;
        Completion done;
        // The request offered to take a delta (A-IM), so a 226 answer is a whole one.
        bool keepsDeltaAnswer = false;
    };

    RequestId start(Owner& owner, HttpRequest request, std::optional<std::filesystem::path> file, Completion done);
    const Switch* lastSwitch(Switch::Kind kind, const std::string& url) const;
    Fate fateOf(const std::string& url) const;
    HttpResponse answer(const HttpRequest& request) const;
    static HttpResponse delivered(Pending& pending);

    Handler m_handler;
    double m_delayMs;
    const double m_stallMs = kDefaultStallMs;
    double m_now = 0;
    std::vector<Switch> m_switches;
    OwnerBound<Pending> m_pending;
    std::vector<HttpRequest> m_sent;
    RequestId m_lastId = 0;
};

} // namespace wk
