#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct RawAnswer {
    int status = 0;
    // Header names in lower case.
    std::map<std::string, std::string> headers;
    std::string body;
};

// One HTTP/1.1 connection over loopback, driven byte by byte, for tests that need to send a request
// slowly, keep a connection idle, or see exactly what came back.
class RawHttp {
public:
    explicit RawHttp(int port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawHttp() { ::close(m_socket); }
    RawHttp(const RawHttp&) = delete;
    RawHttp& operator=(const RawHttp&) = delete;

    bool connected() const { return m_connected; }

    bool send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Sends a GET with the given extra header lines (each ending in "\r\n") and reads its answer.
    std::optional<RawAnswer> get(const std::string& target, const std::string& headers = "")
    {
        if (!send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n"))
            return std::nullopt;
        return read(std::chrono::seconds(5));
    }

    // A request of any method without a body; its answer is read without one when it is to a HEAD.
    std::optional<RawAnswer> request(const std::string& method, const std::string& target)
    {
        if (!send(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"))
            return std::nullopt;
        return read(std::chrono::seconds(5), method != "HEAD");
    }

    std::optional<RawAnswer> post(const std::string& target, const std::string& body, const std::string& headers = "")
    {
        if (!send("POST " + target +
                  " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded"
                  "\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n" + headers + "\r\n" + body))
            return std::nullopt;
        return read(std::chrono::seconds(5), true);
    }

    // One answer, its body as long as Content-Length says; none when the connection closes or time runs out.
    std::optional<RawAnswer> read(std::chrono::milliseconds timeout, bool withBody = true)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        std::size_t headEnd;
        while ((headEnd = m_pending.find("\r\n\r\n")) == std::string::npos) {
            if (!receive(deadline))
                return std::nullopt;
        }
        RawAnswer answer;
        std::string head = m_pending.substr(0, headEnd);
        m_pending.erase(0, headEnd + 4);
        if (head.size() < 12)
            return std::nullopt;
        answer.status = std::stoi(head.substr(9, 3));
        std::size_t line = head.find("\r\n");
        while (line != std::string::npos) {
            std::size_t next = head.find("\r\n", line + 2);
            std::string field = head.substr(line + 2, next == std::string::npos ? std::string::npos : next - line - 2);
            std::size_t colon = field.find(':');
            if (colon != std::string::npos) {
                std::string name = field.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
                answer.headers[name] = field.substr(field.find_first_not_of(' ', colon + 1));
            }
            line = next;
        }
        std::size_t length = withBody && answer.status != 304 && answer.headers.contains("content-length")
            ? std::stoul(answer.headers["content-length"])
            : 0;
        while (m_pending.size() < length) {
            if (!receive(deadline))
                return std::nullopt;
        }
        answer.body = m_pending.substr(0, length);
        m_pending.erase(0, length);
        return answer;
    }

    // Whether the server closes this connection within the time, without sending anything more.
    bool closedWithin(std::chrono::milliseconds timeout)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!receive(deadline))
                return m_closed;
        }
        return false;
    }

private:
    // Waits for more bytes; false when the peer closed or the deadline passed.
    bool receive(std::chrono::steady_clock::time_point deadline)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd readable{m_socket, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[65536];
        ssize_t got = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (got <= 0) {
            m_closed = true;
            return false;
        }
        m_pending.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int m_socket = -1;
    bool m_connected = false;
    bool m_closed = false;
    std::string m_pending;
};
