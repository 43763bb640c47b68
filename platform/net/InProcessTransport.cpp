/*
 * Answers HTTP requests inside the process by calling a handler function instead of opening a
 * socket. Sending decides the outcome at once and stores it with a due time; poll() then hands
 * over what is due, moving the clock that later due times count from. Switches matched by a part
 * of the address can drop, stall, delay, fail or alter answers. They are read when a request is
 * sent, so changing them leaves pending requests as they are.
 */
#include "platform/net/InProcessTransport.hpp"

#include "platform/net/GzipBody.hpp"
#include "platform/net/PartFile.hpp"

#include <algorithm>

namespace wk {
namespace {

// An empty part matches every address; any other matches wherever it occurs in the address, case
// included.
bool matches(const std::string& urlPart, const std::string& url)
{
    return urlPart.empty() || url.find(urlPart) != std::string::npos;
}

std::string damaged(std::string body, InProcessTransport::Damage how)
{
    // CutInHalf rounds down, so a body of 5 bytes keeps 2.
    switch (how) {
    case InProcessTransport::Damage::CutInHalf: body.resize(body.size() / 2); break;
    case InProcessTransport::Damage::Garble:
        // Every byte changes, so no text, JSON or database survives it.
        for (auto& byte : body)
            byte = static_cast<char>(byte ^ 0x5a);
        break;
    }
    return body;
}

const HttpResponse kNoConnection{0, {}, true};

} // namespace

InProcessTransport::InProcessTransport(Handler handler, double delayMs)
    : m_handler(std::move(handler))
    , m_delayMs(delayMs)
{}

InProcessTransport::~InProcessTransport() = default;

RequestId InProcessTransport::send(Owner& owner, HttpRequest request, Completion done)
{
    return start(owner, std::move(request), std::nullopt, std::move(done));
}

RequestId InProcessTransport::download(Owner& owner, HttpRequest request, std::filesystem::path file, Completion done)
{
    request.method = HttpRequest::Method::Get;
    return start(owner, std::move(request), std::move(file), std::move(done));
}

RequestId InProcessTransport::start(Owner& owner, HttpRequest request, std::optional<std::filesystem::path> file,
                                    Completion done)
{
    // What a socket would carry: headers that can't be sent are left out here as on the wire.
    std::erase_if(request.headers, [](const HttpHeader& header) { return !isSendable(header); });
    // The record is made before the fate is known, so requests that get no answer are listed too,
    // without the headers that were left out.
    m_sent.push_back(request);
    auto fate = fateOf(request.url);
    // The handler sees the request when it is sent, as a server would; only the answer takes time.
    auto response = fate == Fate::Answer ? answer(request) : kNoConnection;
    const auto* delay = lastSwitch(Switch::Kind::Delay, request.url);
    // Time counts from the last poll, not from a clock: after poll(100) a delay of 50 makes the
    // answer due at 150. A stall outranks a Delay switch, which in turn replaces the default
    // delay; a failing request waits its delay as well.
    double dueMs = m_now + (fate == Fate::Stall ? m_stallMs : delay ? delay->delayMs : m_delayMs);
    // Noted now because the request itself is not kept, and delivered() needs to know whether a
    // 226 answer was asked for.
    bool keepsDeltaAnswer = findHeader(request.headers, "A-IM").has_value();
    m_lastId = m_pending.add(owner,
                             Pending{dueMs, fate, std::move(response), request.maxBytes, std::move(file),
                                     std::move(done), keepsDeltaAnswer});
    return m_lastId;
}

void InProcessTransport::cancel(RequestId id) { m_pending.remove(id); }

void InProcessTransport::poll(double nowMs)
{
    m_now = nowMs;
    // Requests sent by a completion wait for the next poll, so a chain of instant answers can't spin here.
    auto lastId = m_lastId;
    // The scan starts afresh after each completion, since that may have added or cancelled entries
    // and made iterators invalid.
    for (;;) {
        std::optional<RequestId> next;
        double nextDue = 0;
        for (const auto& [id, slot] : m_pending) {
            // Stopping here relies on ids being visited in ascending order.
            if (id > lastId)
                break;
            const Pending& pending = slot.entry;
            // The earliest due goes first, and on a tie the lower id, as the comparison is strict.
            // With answers due at 30 and 10, poll(40) delivers the one due at 10 first. A dropped
            // request is never picked, so it stays pending until it is removed.
            if (pending.fate != Fate::Drop && pending.dueMs <= nowMs && (!next || pending.dueMs < nextDue)) {
                next = id;
                nextDue = pending.dueMs;
            }
        }
        if (!next)
            return;

        // Taken out before its completion runs, so the request no longer counts as pending there
        // and can't be delivered twice.
        auto pending = m_pending.take(*next);
        auto response = delivered(*pending);
        // The completion may destroy its owner or send more requests; nothing here is touched afterwards.
        pending->done(response);
    }
}

// Nothing is waited for: a Delay switch is only compared with the time-out, so 500 against 500
// still answers and 501 does not. The default delay plays no part, and dropped, stalled and failed
// addresses all return nothing at once.
std::optional<HttpResponse> InProcessTransport::blockingGet(const std::string& url, int timeoutMs)
{
    HttpRequest request{HttpRequest::Method::Get, url};
    m_sent.push_back(request);
    if (fateOf(url) != Fate::Answer)
        return std::nullopt;
    auto response = answer(request);
    const auto* delay = lastSwitch(Switch::Kind::Delay, url);
    if ((delay && delay->delayMs > timeoutMs) || response.body.size() > request.maxBytes)
        return std::nullopt;
    return response;
}

void InProcessTransport::drop(std::string urlPart) { m_switches.push_back({Switch::Kind::Drop, std::move(urlPart)}); }

void InProcessTransport::stall(std::string urlPart) { m_switches.push_back({Switch::Kind::Stall, std::move(urlPart)}); }

void InProcessTransport::delay(double ms, std::string urlPart)
{
    m_switches.push_back({Switch::Kind::Delay, std::move(urlPart), ms});
}

void InProcessTransport::fail(std::string urlPart) { m_switches.push_back({Switch::Kind::Fail, std::move(urlPart)}); }

void InProcessTransport::setStatus(int status, std::string urlPart)
{
    m_switches.push_back({Switch::Kind::Status, std::move(urlPart), 0, status});
}

void InProcessTransport::setBody(std::string body, std::string urlPart)
{
    Switch replacement{Switch::Kind::Body, std::move(urlPart)};
    replacement.body = std::move(body);
    m_switches.push_back(std::move(replacement));
}

void InProcessTransport::damage(Damage how, std::string urlPart)
{
    m_switches.push_back({Switch::Kind::Damage, std::move(urlPart), 0, 0, how});
}

void InProcessTransport::setHeader(std::string name, std::string value, std::string urlPart)
{
    Switch added{Switch::Kind::Header, std::move(urlPart)};
    added.header = HttpHeader{std::move(name), std::move(value)};
    m_switches.push_back(std::move(added));
}

void InProcessTransport::clearSwitches() { m_switches.clear(); }

// The pointer leads into m_switches, so it is good only until the list next changes; null means
// that no switch of this kind matches.
const InProcessTransport::Switch* InProcessTransport::lastSwitch(Switch::Kind kind, const std::string& url) const
{
    // The latest switch wins. Reverse iterators rather than views::reverse, which clang 14 cannot build.
    auto latest = std::find_if(m_switches.rbegin(), m_switches.rend(),
                               [&](const Switch& rule) { return rule.kind == kind && matches(rule.urlPart, url); });
    return latest == m_switches.rend() ? nullptr : &*latest;
}

// Drop, Stall and Fail compete with each other and the latest match wins; other kinds are passed
// over. After drop("") and then fail("/a"), addresses containing "/a" fail and the rest are
// dropped.
InProcessTransport::Fate InProcessTransport::fateOf(const std::string& url) const
{
    for (auto latest = m_switches.rbegin(); latest != m_switches.rend(); ++latest) {
        const auto& rule = *latest;
        if (!matches(rule.urlPart, url))
            continue;
        if (rule.kind == Switch::Kind::Drop)
            return Fate::Drop;
        if (rule.kind == Switch::Kind::Stall)
            return Fate::Stall;
        if (rule.kind == Switch::Kind::Fail)
            return Fate::Fail;
    }
    return Fate::Answer;
}

// The order matters: a replaced body can still be damaged, and unpacking comes last, so it sees
// the body and headers as the switches left them.
HttpResponse InProcessTransport::answer(const HttpRequest& request) const
{
    auto response = m_handler(request);
    if (const auto* status = lastSwitch(Switch::Kind::Status, request.url))
        response.status = status->status;
    if (const auto* replacement = lastSwitch(Switch::Kind::Body, request.url)) {
        // The body that stands in is sent as it is, not in the encoding the handler chose.
        response.body = replacement->body;
        std::erase_if(response.headers, [](const HttpHeader& header) { return isNamed(header, "Content-Encoding"); });
    }
    if (const auto* damage = lastSwitch(Switch::Kind::Damage, request.url))
        response.body = damaged(std::move(response.body), damage->damage);
    // Applied oldest first, each replacing headers of the same name, so the latest value stays.
    // Running after the body switch, a Header switch can also put Content-Encoding back.
    for (const auto& rule : m_switches) {
        if (rule.kind != Switch::Kind::Header || !matches(rule.urlPart, request.url))
            continue;
        std::erase_if(response.headers, [&](const HttpHeader& header) { return isNamed(header, rule.header.name); });
        response.headers.push_back(rule.header);
    }
    // Unpacked as curl unpacks an answer it asked to have compressed.
    auto encoding = findHeader(response.headers, "Content-Encoding");
    if (request.acceptGzip && encoding == "gzip") {
        // A gzip body that was cut or garbled, or that unpacks past maxBytes, ends as a failed
        // connection rather than as an answer with a bad body.
        auto plain = gunzip(response.body, request.maxBytes);
        return plain ? HttpResponse{response.status, std::move(*plain), false, std::move(response.headers)}
                     : kNoConnection;
    }
    return response;
}

HttpResponse InProcessTransport::delivered(Pending& pending)
{
    auto& response = pending.response;
    // A body of exactly maxBytes still passes.
    if (response.isError || response.body.size() > pending.maxBytes)
        return kNoConnection;
    if (!pending.file)
        return std::move(response);
    // Other statuses, such as 404, leave the target file alone but still reach the caller with
    // their status and headers. The body of a download is left empty in either case.
    if (response.status == 200 || (response.status == 226 && pending.keepsDeltaAnswer)) {
        PartFile part(*pending.file);
        // A failed write or commit is reported like a lost connection, so a 200 for a download
        // means that the file was committed.
        if (!part.write(response.body) || !part.commit())
            return kNoConnection;
    }
    return HttpResponse{response.status, {}, false, std::move(response.headers)};
}

} // namespace wk
