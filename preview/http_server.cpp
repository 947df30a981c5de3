#include "http_server.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>
#include <unordered_map>
#include <utility>  // before Asio: its headers use std::exchange without it
#include <vector>

// clang-format off: Asio after <utility>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
// clang-format on

#include "file_io.h"
#include "live_reload.h"
#include "port_owner.h"
#include "velko_error.h"

namespace velko::preview {

// ---- PreviewServer -------------------------------------------------------------------------

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// How long a request waits for a running generation before it reads the files anyway.
constexpr std::chrono::seconds kIdleWait{30};
// A request must have arrived this long after the connection became ready for it (also the
// time an idle keep-alive connection stays open); a response must be taken within kWriteTimeout.
constexpr std::chrono::seconds kReadTimeout{10};
constexpr std::chrono::seconds kWriteTimeout{60};
// After an answer that ends the connection: how long, and how much, of what the client still
// sends is read and dropped before the socket is closed.
constexpr std::chrono::seconds kLingerTime{1};
constexpr std::size_t kDrainLimit = 4 * 1024 * 1024;
// Connections open at once (reload sockets included), as far as the descriptor limit allows.
constexpr int kMaxConnections = 4000;
// Messages a reload socket takes from the page: none are expected.
constexpr std::size_t kSocketMessageLimit = 4096;

bool IsHtml(std::string_view contentType) {
    return contentType.substr(0, 9) == "text/html";
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

namespace {

struct ServerState;

// A connection the server holds: counted while it exists, and told about changes of the runs
// while it is registered (a reload socket, a request that waits for a run to end).
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    explicit Connection(ServerState& server);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Called from any thread; the connection takes it up on its own strand.
    virtual void StatusChanged() = 0;

  protected:
    void Register();
    void Unregister();
    ServerState& server_;
};

// What the connections share: the server's settings, counters and listeners.
struct ServerState {
    explicit ServerState(GenerationStatus& status) : status(status) {}

    GenerationStatus& status;
    int port = 0;
    int maxConnections = kMaxConnections;
    std::atomic<int> connections{0};

    std::mutex rootMutex;
    std::string root;

    std::mutex listenersMutex;
    std::unordered_map<Connection*, std::weak_ptr<Connection>> listeners;

    // Declared after what the connections use, so that destroying it (and with it every
    // connection still held by a pending operation) finds those alive.
    std::optional<net::io_context> context;
    std::optional<tcp::acceptor> acceptor;
    std::vector<std::thread> threads;

    std::string Root() {
        std::lock_guard lock(rootMutex);
        return root;
    }

    void NotifyAll() {
        std::vector<std::shared_ptr<Connection>> targets;
        {
            std::lock_guard lock(listenersMutex);
            targets.reserve(listeners.size());
            for (const auto& [raw, weak] : listeners) {
                if (std::shared_ptr<Connection> connection = weak.lock()) {
                    targets.push_back(std::move(connection));
                }
            }
        }
        for (const std::shared_ptr<Connection>& connection : targets) connection->StatusChanged();
    }

    // The Host header names this server: the loopback address or localhost with its port.
    bool IsOwnHost(std::string_view host) const {
        const std::string suffix = ":" + std::to_string(port);
        return host == "127.0.0.1" + suffix || EqualNoCase(host, "localhost" + suffix);
    }

    // A page may open the reload socket only from this server (a browser always sends Origin).
    bool IsOwnOrigin(std::string_view origin) const {
        constexpr std::string_view scheme = "http://";
        return origin.empty() || (origin.substr(0, scheme.size()) == scheme &&
                                  IsOwnHost(origin.substr(scheme.size())));
    }

    void Accept();
};

Connection::Connection(ServerState& server) : server_(server) {
    ++server_.connections;
}

Connection::~Connection() {
    Unregister();
    --server_.connections;
}

void Connection::Register() {
    std::lock_guard lock(server_.listenersMutex);
    server_.listeners[this] = weak_from_this();
}

void Connection::Unregister() {
    std::lock_guard lock(server_.listenersMutex);
    server_.listeners.erase(this);
}

// A reload socket: sends the state of the runs once it is open and after every change, and
// reads (and drops) what the page sends, so that a close or a lost peer is seen.
class ReloadSocket final : public Connection {
  public:
    ReloadSocket(ServerState& server, beast::tcp_stream&& stream)
        : Connection(server), socket_(std::move(stream)) {}

    void Accept(http::request<http::string_body> request) {
        beast::get_lowest_layer(socket_).expires_never();
        socket_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        socket_.read_message_max(kSocketMessageLimit);
        request_ = std::move(request);
        socket_.async_accept(request_, [self = Self()](beast::error_code ec) {
            if (ec) return;
            self->request_ = {};
            self->Register();
            self->Send();
            self->Read();
        });
    }

    void StatusChanged() override {
        net::post(socket_.get_executor(), [self = Self()] { self->Send(); });
    }

  private:
    std::shared_ptr<ReloadSocket> Self() {
        return std::static_pointer_cast<ReloadSocket>(shared_from_this());
    }

    void Read() {
        socket_.async_read(incoming_, [self = Self()](beast::error_code ec, std::size_t) {
            if (ec) return;  // closed, lost or too long: the connection ends
            self->incoming_.clear();
            self->Read();
        });
    }

    // One write at a time; a change during a write sends the newest state after it.
    void Send() {
        if (writing_) {
            again_ = true;
            return;
        }
        const GenerationStatus::State state = server_.status.Current();
        outgoing_ = GenerationJson(state);
        writing_ = true;
        socket_.text(true);
        socket_.async_write(net::buffer(outgoing_),
                            [self = Self()](beast::error_code ec, std::size_t) {
                                self->writing_ = false;
                                if (ec) return;
                                if (self->again_) {
                                    self->again_ = false;
                                    self->Send();
                                }
                            });
    }

    websocket::stream<beast::tcp_stream> socket_;
    http::request<http::string_body> request_;
    beast::flat_buffer incoming_;
    std::string outgoing_;
    bool writing_ = false;
    bool again_ = false;
};

// One HTTP connection: reads a request (within the limits), answers it, and goes on while the
// client keeps the connection alive.
class HttpSession final : public Connection {
  public:
    HttpSession(ServerState& server, tcp::socket&& socket)
        : Connection(server), stream_(std::move(socket)), waitTimer_(stream_.get_executor()) {}

    void Start() {
        beast::error_code ignored;
        stream_.socket().set_option(tcp::no_delay(true), ignored);
        net::dispatch(stream_.get_executor(), [self = Self()] { self->ReadHeader(); });
    }

    void StatusChanged() override {
        net::post(stream_.get_executor(), [self = Self()] { self->waitTimer_.cancel(); });
    }

  private:
    using Response = http::response<http::string_body>;

    std::shared_ptr<HttpSession> Self() {
        return std::static_pointer_cast<HttpSession>(shared_from_this());
    }

    void ReadHeader() {
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        parser_->body_limit(kBodyLimit);
        stream_.expires_after(kReadTimeout);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = Self()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
    }

    void OnHeader(beast::error_code ec) {
        if (ec == http::error::header_limit) {
            // Over the limit before the request line was through: the target is too long.
            return Fail(parser_->get().target().empty()
                            ? http::status::uri_too_long
                            : http::status::request_header_fields_too_large);
        }
        if (ec == http::error::body_limit) return Fail(http::status::payload_too_large);
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == net::error::eof || ec == net::error::connection_reset ||
            ec == net::error::operation_aborted) {
            return stream_.close();
        }
        if (ec) return Fail(http::status::bad_request);

        const auto& request = parser_->get();
        const std::size_t lineLength =
            request.method_string().size() + request.target().size() + 10;  // + " " " HTTP/1.1"
        if (lineLength > kRequestLineLimit) return Fail(http::status::uri_too_long);
        const auto count = static_cast<std::size_t>(std::distance(request.begin(), request.end()));
        if (count > kHeaderCountLimit) return Fail(http::status::request_header_fields_too_large);

        if (parser_->is_done()) return Handle();
        // A body is read whole (and dropped), so that the connection can go on after the answer.
        http::async_read(stream_, buffer_, *parser_,
                         [self = Self()](beast::error_code ec, std::size_t) {
                             if (ec == http::error::body_limit) {
                                 return self->Fail(http::status::payload_too_large);
                             }
                             if (ec) return self->stream_.close();
                             self->Handle();
                         });
    }

    void Handle() {
        request_ = parser_->release();
        parser_.reset();
        const auto host = request_[http::field::host];
        if (!server_.IsOwnHost(std::string_view(host.data(), host.size()))) {
            return Fail(http::status::forbidden);
        }
        const std::string_view target(request_.target().data(), request_.target().size());
        const std::string_view path = target.substr(0, target.find('?'));
        if (request_.method() != http::verb::get && request_.method() != http::verb::head) {
            Response res = MakeResponse(http::status::method_not_allowed);
            res.set(http::field::allow, "GET, HEAD");
            return Send(std::move(res), "405 Method Not Allowed\n", "text/plain; charset=utf-8");
        }
        if (path == kSocketPath && websocket::is_upgrade(request_)) return Upgrade();
        if (path == kScriptPath) {
            return Send(MakeResponse(http::status::ok), std::string(ReloadScript()),
                        "text/javascript; charset=utf-8");
        }
        if (path == kStylePath) {
            return Send(MakeResponse(http::status::ok), std::string(BannerStyle()),
                        "text/css; charset=utf-8");
        }
        if (path == kGenerationPath) {
            const GenerationStatus::State state = server_.status.Current();
            return Send(MakeResponse(http::status::ok),
                        GenerationJson(state) + "\n",
                        "application/json");
        }
        waitUntil_ = Clock::now() + kIdleWait;
        ServeFileOrWait();
    }

    // A page is not read while a run writes it: the request waits for the run's end (or
    // kIdleWait) on a timer that a change of the runs cancels. A page written ahead of the run
    // is what the run writes: it is served at once.
    void ServeFileOrWait() {
        if (Clock::now() < waitUntil_ && MustWait()) {
            Register();
            if (!MustWait()) {  // ended (or written ahead) before the registration
                Unregister();
                return ServeFile();
            }
            waitTimer_.expires_at(waitUntil_);
            waitTimer_.async_wait([self = Self()](beast::error_code) {
                self->Unregister();
                self->ServeFileOrWait();
            });
            return;
        }
        ServeFile();
    }

    bool MustWait() const {
        const GenerationStatus::State state = server_.status.Current();
        return state.running && !WrittenAhead(state);
    }

    // Whether the file asked for is a page written ahead of the run going.
    bool WrittenAhead(const GenerationStatus::State& state) const {
        if (!state.running || state.fresh.files.empty()) return false;
        const std::string_view target(request_.target().data(), request_.target().size());
        const ResolvedPath resolved = ResolveRequestPath(server_.Root(), target);
        return resolved.kind == ResolvedPath::Kind::File && state.fresh.Holds(resolved.path);
    }

    // Nothing may leave a handler: an exception would end the thread that runs it.
    void ServeFile() {
        try {
            ServeFileUnguarded();
        } catch (const std::exception&) {
            NotFound(server_.status.Current());
        }
    }

    void ServeFileUnguarded() {
        const GenerationStatus::State state = server_.status.Current();
        const std::string_view target(request_.target().data(), request_.target().size());
        const ResolvedPath resolved = ResolveRequestPath(server_.Root(), target);
        if (resolved.kind == ResolvedPath::Kind::Redirect) {
            Response res = MakeResponse(http::status::moved_permanently);
            res.set(http::field::location, resolved.path);
            return Send(std::move(res), "", "text/plain; charset=utf-8");
        }
        std::string content;
        if (resolved.kind == ResolvedPath::Kind::NotFound ||
            !ReadFileIfExists(resolved.path, content)) {
            return NotFound(state);
        }
        const std::string type = ContentTypeFor(resolved.path);
        if (IsHtml(type)) {
            const bool ahead = state.running && state.fresh.Holds(resolved.path);
            content = InjectLiveReload(content, PageGeneration(state, ahead),
                                       state.failed ? &state.error : nullptr);
            return Send(MakeResponse(http::status::ok), std::move(content), type);
        }
        Response res = MakeResponse(http::status::ok);
        res.set(http::field::accept_ranges, "bytes");
        const auto rangeHeader = request_[http::field::range];
        if (!rangeHeader.empty()) {
            const std::uint64_t size = content.size();
            const std::optional<ByteRange> range =
                ParseRange(std::string_view(rangeHeader.data(), rangeHeader.size()), size);
            if (range && range->unsatisfiable) {
                res.result(http::status::range_not_satisfiable);
                res.set(http::field::content_range, "bytes */" + std::to_string(size));
                return Send(std::move(res), "", type);
            }
            if (range) {
                res.result(http::status::partial_content);
                res.set(http::field::content_range, "bytes " + std::to_string(range->first) + "-" +
                                                        std::to_string(range->last) + "/" +
                                                        std::to_string(size));
                content = content.substr(range->first, range->last - range->first + 1);
            }
        }
        Send(std::move(res), std::move(content), type);
    }

    // A page for 404 that still carries the script: once a run writes the file, the browser
    // shows it by itself.
    void NotFound(const GenerationStatus::State& state) {
        const std::string page =
            "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>"
            "<body><h1>404 Not Found</h1></body></html>\n";
        Send(MakeResponse(http::status::not_found),
             InjectLiveReload(page, PageGeneration(state, false),
                              state.failed ? &state.error : nullptr),
             "text/html; charset=utf-8");
    }

    void Upgrade() {
        const auto origin = request_[http::field::origin];
        if (!server_.IsOwnOrigin(std::string_view(origin.data(), origin.size()))) {
            return Fail(http::status::forbidden);
        }
        auto socket = std::make_shared<ReloadSocket>(server_, std::move(stream_));
        socket->Accept(std::move(request_));
    }

    Response MakeResponse(http::status status) const {
        Response res{status, request_.version()};
        res.set(http::field::cache_control, "no-store");
        res.keep_alive(request_.keep_alive());
        return res;
    }

    // Headers and body go out in one write (the serializer gathers them); HEAD gets the
    // headers of GET with no body.
    void Send(Response res, std::string body, std::string_view contentType) {
        res.set(http::field::content_type,
                beast::string_view(contentType.data(), contentType.size()));
        res.content_length(body.size());
        if (request_.method() != http::verb::head) res.body() = std::move(body);
        response_ = std::move(res);
        stream_.expires_after(kWriteTimeout);
        http::async_write(stream_, response_, [self = Self()](beast::error_code ec, std::size_t) {
            if (ec) return self->stream_.close();
            if (!self->response_.keep_alive()) return self->Close();
            self->response_ = {};
            self->request_ = {};
            self->ReadHeader();
        });
    }

    // An answer after which the connection cannot go on (the request was not read whole).
    void Fail(http::status status) {
        Response res{status, 11};
        res.set(http::field::cache_control, "no-store");
        res.keep_alive(false);
        request_ = {};
        request_.version(11);
        const std::string text = std::to_string(static_cast<int>(status)) + " " +
                                 std::string(http::obsolete_reason(status)) + "\n";
        Send(std::move(res), text, "text/plain; charset=utf-8");
    }

    // Ends the connection after an answer. What the client still sends is read and dropped
    // for a moment: closing with unread bytes would reset the connection, and the client
    // could lose the answer before it read it.
    void Close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(kLingerTime);
        Drain();
    }

    void Drain() {
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(16 * 1024),
                                [self = Self()](beast::error_code ec, std::size_t n) {
                                    self->drained_ += n;
                                    if (ec || self->drained_ > kDrainLimit)
                                        return self->stream_.close();
                                    self->Drain();
                                });
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::request<http::string_body> request_;
    Response response_;
    net::steady_timer waitTimer_;
    Clock::time_point waitUntil_{};
    std::size_t drained_ = 0;
};

void ServerState::Accept() {
    acceptor->async_accept(
        net::make_strand(*context), [this](beast::error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted || !acceptor->is_open()) return;
            if (!ec) {
                if (connections.load() >= maxConnections) {
                    // Over the limit: a short answer, sent without waiting, and the socket closed.
                    static constexpr std::string_view busy =
                        "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                        "Connection: close\r\n\r\n";
                    beast::error_code ignored;
                    socket.non_blocking(true, ignored);
                    socket.write_some(net::buffer(busy.data(), busy.size()), ignored);
                    socket.close(ignored);
                } else {
                    std::make_shared<HttpSession>(*this, std::move(socket))->Start();
                }
            }
            Accept();
        });
}

}  // namespace

struct PreviewServer::Impl : ServerState {
    using ServerState::ServerState;
};

PreviewServer::PreviewServer(GenerationStatus& status) : impl_(std::make_unique<Impl>(status)) {}

PreviewServer::~PreviewServer() {
    Stop();
}

void PreviewServer::SetRoot(std::string dir) {
    std::lock_guard lock(impl_->rootMutex);
    impl_->root = std::move(dir);
}

int PreviewServer::Bind(int firstPort, int attempts) {
    Impl& impl = *impl_;
    if (!impl.context) impl.context.emplace();
    const auto loopback = net::ip::make_address_v4("127.0.0.1");
    // Plain SO_REUSEADDR: unlike SO_REUSEPORT it never lets a second server share a port that
    // one already listens on, so a busy port is seen as busy.
    bool privileged = false;
    const auto tryPort = [&](int port) {
        tcp::acceptor acceptor(*impl.context);
        beast::error_code ec;
        acceptor.open(tcp::v4(), ec);
        if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec) acceptor.bind({loopback, static_cast<unsigned short>(port)}, ec);
        if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
        if (ec == net::error::access_denied) privileged = true;
        if (ec) return false;
        impl.port = acceptor.local_endpoint().port();
        impl.acceptor.emplace(std::move(acceptor));
        return true;
    };
    if (firstPort == 0) {
        if (!tryPort(0)) throw VelkoError("cannot listen on 127.0.0.1: no port is free");
        return impl.port;
    }
    const int lastPort = std::min(firstPort + std::max(attempts, 1) - 1, 65535);
    for (int port = firstPort; port <= lastPort; ++port) {
        if (tryPort(port)) return impl.port;
    }
    if (privileged && lastPort < 1024) {
        throw VelkoError("cannot listen on 127.0.0.1: port " + std::to_string(firstPort) +
                         (firstPort == lastPort ? "" : " to " + std::to_string(lastPort)) +
                         " is privileged (below 1024, only the system's administrator may "
                         "listen there); choose a port from 1024 up");
    }
    if (firstPort == lastPort) {
        const std::string owner = PortOwner(firstPort);
        throw VelkoError("cannot listen on 127.0.0.1: port " + std::to_string(firstPort) +
                         " is in use" + (owner.empty() ? "" : " by " + owner) +
                         "; choose another port");
    }
    throw VelkoError("cannot listen on 127.0.0.1: ports " + std::to_string(firstPort) + " to " +
                     std::to_string(lastPort) + " are in use");
}

void PreviewServer::Start() {
    Impl& impl = *impl_;
    if (!impl.acceptor || !impl.threads.empty()) return;
    // Every connection is a descriptor: take what the hard limit allows, keep some for files.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, kMaxConnections + 256);
        if (limit.rlim_cur < wanted) {
            limit.rlim_cur = wanted;
            ::setrlimit(RLIMIT_NOFILE, &limit);
            ::getrlimit(RLIMIT_NOFILE, &limit);
        }
        impl.maxConnections = static_cast<int>(std::clamp<rlim_t>(
            limit.rlim_cur > 128 ? limit.rlim_cur - 128 : 16, 16, kMaxConnections));
    }
    impl.status.SetListener([&impl] { impl.NotifyAll(); });
    impl.Accept();
    // Reading files happens on these threads too; two keep one slow read from stalling others.
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    for (unsigned i = 0; i < count; ++i) {
        impl.threads.emplace_back([&impl] {
            // A handler that throws ends only its own request; the thread goes on.
            for (;;) {
                try {
                    impl.context->run();
                    return;
                } catch (const std::exception&) {
                }
            }
        });
    }
}

void PreviewServer::Stop() {
    Impl& impl = *impl_;
    impl.status.SetListener({});
    if (!impl.context) return;
    impl.context->stop();
    for (std::thread& thread : impl.threads) thread.join();
    impl.threads.clear();
    impl.acceptor.reset();
    // Drops the handlers still pending and with them every connection, whatever its client does.
    impl.context.reset();
}

}  // namespace velko::preview
