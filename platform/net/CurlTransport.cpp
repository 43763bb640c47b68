#include "platform/net/CurlTransport.hpp"

#include "platform/net/PartFile.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace wk {
namespace {

constexpr long kMaxRedirects = 5;

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A whole head is a few kilobytes; past this the answer is not one the app can use.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

struct CappedBody {
    std::string text;
    std::size_t maxBytes;
};

size_t appendCapped(char* data, size_t size, size_t count, void* target)
{
    auto& body = *static_cast<CappedBody*>(target);
    if (body.text.size() + size * count > body.maxBytes)
        return 0; // curl ends the transfer with a write error
    body.text.append(data, size * count);
    return size * count;
}

const HttpResponse kNoAnswer{0, {}, true};

} // namespace

struct CurlTransport::Transfer {
    Transfer(CURLM* multiHandle, HttpRequest sent, Completion completion)
        : multi(multiHandle)
        , easy(curl_easy_init())
        , request(std::move(sent))
        , done(std::move(completion))
    {}
    ~Transfer()
    {
        if (added)
            curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    static size_t onData(char* data, size_t size, size_t count, void* self)
    {
        auto& transfer = *static_cast<Transfer*>(self);
        std::string_view bytes(data, size * count);
        // Counted after decompression, so a small compressed answer can't unpack past the limit either.
        transfer.received += bytes.size();
        if (transfer.received > transfer.request.maxBytes)
            return 0; // curl ends the transfer with a write error
        if (!transfer.file)
            transfer.body.append(bytes);
        else if (!transfer.file->write(bytes))
            return 0;
        return bytes.size();
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto& transfer = *static_cast<Transfer*>(self);
        std::string_view line(data, size * count);
        transfer.headerBytes += line.size();
        if (transfer.headerBytes > kMaxHeaderBytes)
            return 0;
        // Each answer of a redirect chain starts with its status line; only the last one's headers count.
        if (line.starts_with("HTTP/"))
            transfer.responseHeaders.clear();
        else if (auto header = parseHeaderLine(line))
            transfer.responseHeaders.push_back(std::move(*header));
        return line.size();
    }

    HttpResponse finish(CURLcode result)
    {
        if (result != CURLE_OK)
            return kNoAnswer;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (!file)
            return HttpResponse{static_cast<int>(status), std::move(body), false, std::move(responseHeaders)};
        if (keepsDownload(static_cast<int>(status), request) && !file->commit())
            return kNoAnswer;
        return HttpResponse{static_cast<int>(status), {}, false, std::move(responseHeaders)};
    }

    CURLM* multi;
    CURL* easy;
    bool added = false;
    HttpRequest request; // curl reads the POST body from here while it sends
    Completion done;
    curl_slist* headers = nullptr;
    std::string body;
    std::size_t received = 0;
    HttpHeaders responseHeaders;
    std::size_t headerBytes = 0;
    // Left without a commit, the part file is deleted with the transfer.
    std::optional<PartFile> file;
};

CurlTransport::CurlTransport()
    : CurlTransport(Limits{})
{}

CurlTransport::CurlTransport(Limits limits)
    : m_limits(limits)
    , m_transfers([this](RequestId id, std::unique_ptr<Transfer>&) { forgetFailedStart(id); })
{
    initCurlOnce();
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, m_limits.maxHostConnections);
}

CurlTransport::~CurlTransport()
{
    // The transfers leave the multi handle before it goes.
    m_transfers.clear();
    curl_multi_cleanup(m_multi);
}

void CurlTransport::configure(CURL* easy, const std::string& url, long timeoutMs) const
{
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Signals would reach the whole app; time-outs work without them.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(m_limits.connectTimeoutMs, timeoutMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    // A service that takes the connection and then sends nothing, or next to nothing, is given up on.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, m_limits.stallSeconds);
}

long CurlTransport::timeLimitMs(const HttpRequest& request, bool isDownload) const
{
    if (isDownload)
        return m_limits.downloadBaseTimeoutMs + static_cast<long>(request.maxBytes / 1024);
    return m_limits.requestTimeoutMs + static_cast<long>(request.body.size() / 16);
}

RequestId CurlTransport::send(Owner& owner, HttpRequest request, Completion done)
{
    return start(owner, std::move(request), std::nullopt, std::move(done));
}

RequestId CurlTransport::download(Owner& owner, HttpRequest request, std::filesystem::path file, Completion done)
{
    request.method = HttpRequest::Method::Get;
    return start(owner, std::move(request), std::move(file), std::move(done));
}

RequestId CurlTransport::start(Owner& owner, HttpRequest request, std::optional<std::filesystem::path> file,
                               Completion done)
{
    auto id = m_transfers.add(owner, std::make_unique<Transfer>(m_multi, std::move(request), std::move(done)));
    auto* transfer = m_transfers.find(id)->get();
    if (!transfer->easy) {
        m_failedToStart.emplace_back(id, CURLE_OUT_OF_MEMORY);
        return id;
    }

    auto* easy = transfer->easy;
    const auto& sent = transfer->request;
    configure(easy, sent.url, timeLimitMs(sent, file.has_value()));
    curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
    // An answer that announces more than it may be is refused before its body comes.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sent.maxBytes));
    if (sent.acceptGzip)
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""); // every encoding curl can decode
    if (sent.method == HttpRequest::Method::Post) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sent.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, sent.body.c_str());
        // The body goes out as it is: no form content type and no 100-continue round trip.
        transfer->headers = curl_slist_append(transfer->headers, "Content-Type:");
        transfer->headers = curl_slist_append(transfer->headers, "Expect:");
        // curl sends a request again, unasked, when a reused connection closes before any answer; the service may
        // have taken it already, so a POST goes on a connection of its own, which is then closed, and is sent once.
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    }
    for (const auto& header : sent.headers)
        if (isSendable(header))
            transfer->headers = curl_slist_append(transfer->headers, (header.name + ": " + header.value).c_str());
    if (transfer->headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    if (file)
        transfer->file.emplace(std::move(*file));

    auto added = curl_multi_add_handle(m_multi, easy);
    transfer->added = added == CURLM_OK;
    if (!transfer->added)
        m_failedToStart.emplace_back(id, CURLE_FAILED_INIT);
    return id;
}

void CurlTransport::cancel(RequestId id)
{
    m_transfers.remove(id);
    forgetFailedStart(id);
}

void CurlTransport::forgetFailedStart(RequestId id)
{
    std::erase_if(m_failedToStart, [id](const auto& failed) { return failed.first == id; });
}

void CurlTransport::poll(double)
{
    auto finished = std::move(m_failedToStart);
    m_failedToStart.clear();
    int running = 0;
    curl_multi_perform(m_multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        char* tag = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &tag);
        finished.emplace_back(static_cast<RequestId>(reinterpret_cast<std::uintptr_t>(tag)), message->data.result);
    }

    for (auto [id, result] : finished) {
        // An earlier completion in this round may have cancelled this one or destroyed its owner.
        auto taken = m_transfers.take(id);
        if (!taken)
            continue;
        auto transfer = std::move(*taken);
        auto response = transfer->finish(result);
        auto done = std::move(transfer->done);
        transfer.reset();
        // Nothing of this transport is touched after the completion: it may destroy owners or send again.
        done(response);
    }
}

void CurlTransport::waitForActivity(double timeoutMs)
{
    if (timeoutMs <= 0)
        return;
    // Transfers that failed to start are news already.
    if (!m_failedToStart.empty())
        return;
    curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(std::ceil(timeoutMs)), nullptr);
}

std::optional<HttpResponse> CurlTransport::blockingGet(const std::string& url, int timeoutMs)
{
    CURL* easy = curl_easy_init();
    if (!easy)
        return std::nullopt;
    CappedBody body{{}, kMaxAnswerBytes};
    configure(easy, url, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendCapped);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    auto result = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    if (result != CURLE_OK)
        return std::nullopt;
    return HttpResponse{static_cast<int>(status), std::move(body.text), false};
}

} // namespace wk
