#pragma once

// A small blocking HTTP and WebSocket client for the serve tests, on Boost.Beast: requests go
// out exactly as written (raw bytes where a test needs a malformed or hostile one), every read
// has a deadline so that a server that never answers fails the test instead of hanging it.

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>  // before Asio: its headers use std::exchange without it
#include <vector>

// clang-format off: Asio after <utility>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
// clang-format on

namespace velko::preview::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// A response as read, or why none came (`error` not empty).
struct HttpReply {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string error;

    explicit operator bool() const { return error.empty(); }
    // The first header of that name (letter case ignored); "" when there is none.
    std::string Header(std::string_view name) const {
        for (const auto& [n, v] : headers) {
            if (beast::iequals(n, beast::string_view(name.data(), name.size()))) return v;
        }
        return "";
    }
    bool HasHeader(std::string_view name) const {
        for (const auto& [n, v] : headers) {
            if (beast::iequals(n, beast::string_view(name.data(), name.size()))) return true;
        }
        return false;
    }
};

// Sets a receive and send timeout on a connected socket.
inline void SetTimeouts(int fd, std::chrono::milliseconds timeout) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// One connection to 127.0.0.1:port that may carry several requests.
class HttpConnection {
  public:
    explicit HttpConnection(int port, std::chrono::milliseconds timeout = std::chrono::seconds(30))
        : port_(port), socket_(context_) {
        beast::error_code ec;
        socket_.connect({net::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)},
                        ec);
        connected_ = !ec;
        if (connected_) SetTimeouts(socket_.native_handle(), timeout);
    }

    bool Connected() const { return connected_; }
    int Fd() { return socket_.native_handle(); }
    int Port() const { return port_; }
    std::string DefaultHost() const { return "127.0.0.1:" + std::to_string(port_); }

    // Sends `bytes` as they are; false when the connection is gone.
    bool SendRaw(std::string_view bytes) {
        beast::error_code ec;
        net::write(socket_, net::buffer(bytes.data(), bytes.size()), ec);
        return !ec;
    }

    // Reads one response (of a HEAD request when `head`).
    HttpReply Read(bool head = false) {
        HttpReply reply;
        http::response_parser<http::string_body> parser;
        parser.body_limit(64 * 1024 * 1024);
        parser.skip(head);
        beast::error_code ec;
        http::read(socket_, buffer_, parser, ec);
        if (ec) {
            reply.error = ec.message();
            return reply;
        }
        const auto& res = parser.get();
        reply.status = static_cast<int>(res.result_int());
        for (const auto& field : res) {
            reply.headers.emplace_back(std::string(field.name_string()),
                                       std::string(field.value()));
        }
        reply.body = res.body();
        return reply;
    }

    // Sends a request with a Host header naming the server (unless `headers` has one) and
    // reads its response.
    HttpReply Request(std::string_view method, std::string_view target,
                      const std::vector<std::pair<std::string, std::string>>& headers = {},
                      std::string_view body = {}) {
        std::string text = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\n";
        bool hasHost = false;
        for (const auto& [name, value] : headers) {
            hasHost = hasHost || beast::iequals(name, "host");
            text += name + ": " + value + "\r\n";
        }
        if (!hasHost) text += "Host: " + DefaultHost() + "\r\n";
        if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        text += "\r\n";
        text += body;
        if (!SendRaw(text)) return HttpReply{0, {}, {}, "cannot send"};
        return Read(method == "HEAD");
    }

    HttpReply Get(std::string_view target,
                  const std::vector<std::pair<std::string, std::string>>& headers = {}) {
        return Request("GET", target, headers);
    }

    // True when the server has closed the connection (or reset it), reading and dropping
    // whatever comes before; false when it is still open after `timeout`.
    bool ClosedByServer(std::chrono::milliseconds timeout) {
        SetTimeouts(socket_.native_handle(), timeout);
        char scratch[65536];
        for (;;) {
            const ssize_t n = ::recv(socket_.native_handle(), scratch, sizeof scratch, 0);
            if (n == 0) return true;
            if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
        }
    }

  private:
    int port_;
    net::io_context context_;
    tcp::socket socket_;
    beast::flat_buffer buffer_;
    bool connected_ = false;
};

// GET on a fresh connection.
inline HttpReply Get(int port, std::string_view target,
                     const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    HttpConnection connection(port);
    if (!connection.Connected()) return HttpReply{0, {}, {}, "cannot connect"};
    return connection.Get(target, headers);
}

// The reload socket of a serve on `port`: the messages it sends, one at a time.
class ReloadSocketClient {
  public:
    explicit ReloadSocketClient(int port, std::string path = "/__velko/socket",
                                std::string origin = "")
        : socket_(context_) {
        beast::error_code ec;
        auto& lowest = socket_.next_layer();
        lowest.connect({net::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)},
                       ec);
        if (ec) {
            error_ = ec.message();
            return;
        }
        SetTimeouts(lowest.native_handle(), std::chrono::seconds(30));
        socket_.set_option(
            beast::websocket::stream_base::decorator([origin](beast::websocket::request_type& req) {
                if (!origin.empty()) req.set(http::field::origin, origin);
            }));
        socket_.handshake("127.0.0.1:" + std::to_string(port), path, ec);
        if (ec) error_ = ec.message();
    }

    bool Open() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    int Fd() { return socket_.next_layer().native_handle(); }

    bool Send(std::string_view text) {
        beast::error_code ec;
        socket_.text(true);
        socket_.write(net::buffer(text.data(), text.size()), ec);
        return !ec;
    }

    // The next message; nullopt when the socket is closed or none came within the timeout.
    std::optional<std::string> Next() {
        beast::flat_buffer buffer;
        beast::error_code ec;
        socket_.read(buffer, ec);
        if (ec) return std::nullopt;
        return beast::buffers_to_string(buffer.data());
    }

  private:
    net::io_context context_;
    beast::websocket::stream<tcp::socket> socket_;
    std::string error_;
};

}  // namespace velko::preview::testing
