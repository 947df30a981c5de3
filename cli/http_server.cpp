#include "http_server.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <utility>  // before Asio: its headers use std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>
#include <unordered_map>
#include <vector>

#include "file_io.h"
#include "live_reload.h"
#include "velko_error.h"

namespace velko::cli {

// ---- GenerationStatus ----------------------------------------------------------------------

void GenerationStatus::BeginRun() {
    {
        std::lock_guard lock(mutex_);
        state_.running = true;
    }
    Changed();
}

std::uint64_t GenerationStatus::EndRun(std::optional<std::string> error) {
    std::uint64_t number = 0;
    {
        std::lock_guard lock(mutex_);
        state_.running = false;
        state_.failed = error.has_value();
        state_.error = error.value_or("");
        number = ++state_.generation;
    }
    Changed();
    return number;
}

void GenerationStatus::AbandonRun() {
    {
        std::lock_guard lock(mutex_);
        state_.running = false;
    }
    Changed();
}

GenerationStatus::State GenerationStatus::Current() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void GenerationStatus::SetListener(std::function<void()> listener) {
    std::lock_guard lock(listenerMutex_);
    listener_ = std::move(listener);
}

void GenerationStatus::Changed() {
    std::lock_guard lock(listenerMutex_);
    if (listener_) listener_();
}

// ---- paths and types -----------------------------------------------------------------------

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes `text`; nullopt for a "%" not followed by two hex digits.
std::optional<std::string> PercentDecode(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        result += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return result;
}

std::optional<std::string> RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::nullopt;
    std::string result = real;
    std::free(real);
    return result;
}

bool HasDotDotSegment(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

ResolvedPath ResolveRequestPath(const std::string& root, std::string_view target) {
    const ResolvedPath notFound;
    const std::size_t queryAt = std::min(target.find('?'), target.find('#'));
    const std::string_view rawPath = target.substr(0, queryAt);
    if (rawPath.empty() || rawPath.front() != '/') return notFound;
    const std::optional<std::string> decoded = PercentDecode(rawPath);
    if (!decoded || decoded->find('\0') != std::string::npos) return notFound;
    const std::string relative = decoded->substr(1);
    if (!relative.empty() && relative.front() == '/') return notFound;
    if (HasDotDotSegment(relative)) return notFound;

    const std::optional<std::string> realRoot = RealPath(root);
    if (!realRoot) return notFound;
    std::string candidate = *realRoot + "/" + relative;
    if (DirectoryExists(candidate)) {
        if (!relative.empty() && relative.back() != '/') {
            std::string location(rawPath);
            location += '/';
            location += target.substr(rawPath.size());
            return {ResolvedPath::Kind::Redirect, location};
        }
        if (candidate.back() != '/') candidate += '/';
        candidate += "index.html";
    }
    const std::optional<std::string> real = RealPath(candidate);
    if (!real || real->compare(0, realRoot->size() + 1, *realRoot + "/") != 0) return notFound;
    struct stat st;
    if (::stat(real->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return notFound;
    return {ResolvedPath::Kind::File, *real};
}

std::string ContentTypeFor(std::string_view path) {
    static const std::unordered_map<std::string, std::string> types = {
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"json", "application/json"},
        {"txt", "text/plain; charset=utf-8"},
        {"xml", "application/xml"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"ico", "image/x-icon"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"pdf", "application/pdf"},
    };
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    std::string ext(name.substr(dot + 1));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto found = types.find(ext);
    return found == types.end() ? "application/octet-stream" : found->second;
}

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
// Request limits: the request line (414), the header section with it and the header count
// (431), a body (413; only read so that the connection can go on).
constexpr std::size_t kRequestLineLimit = 8 * 1024;
constexpr std::uint32_t kHeaderLimit = 32 * 1024;
constexpr std::size_t kHeaderCountLimit = 100;
constexpr std::uint64_t kBodyLimit = 1024 * 1024;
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

// The one byte range of a "Range: bytes=..." header that is served as 206. No value: the whole
// file is sent (no header, another unit, a malformed or a multiple range). `unsatisfiable`:
// a single range that lies outside the file (416).
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    bool unsatisfiable = false;
};

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::optional<ByteRange> ParseRange(std::string_view header, std::uint64_t size) {
    constexpr std::string_view unit = "bytes=";
    if (header.substr(0, unit.size()) != unit) return std::nullopt;
    std::string_view rangeSet = header.substr(unit.size());
    while (!rangeSet.empty() && rangeSet.front() == ' ') rangeSet.remove_prefix(1);
    while (!rangeSet.empty() && rangeSet.back() == ' ') rangeSet.remove_suffix(1);
    if (rangeSet.find(',') != std::string_view::npos) return std::nullopt;  // several: whole file
    const std::size_t dash = rangeSet.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint64_t> first = ParseNumber(rangeSet.substr(0, dash));
    const std::optional<std::uint64_t> last = ParseNumber(rangeSet.substr(dash + 1));
    ByteRange range;
    if (!first) {  // "-N": the last N bytes
        if (!last || dash != 0) return std::nullopt;
        if (*last == 0 || size == 0) return ByteRange{0, 0, true};
        range.first = size - std::min(*last, size);
        range.last = size - 1;
        return range;
    }
    if (last && *last < *first) return std::nullopt;
    if (!last && dash + 1 != rangeSet.size()) return std::nullopt;
    if (*first >= size) return ByteRange{0, 0, true};
    range.first = *first;
    range.last = last ? std::min(*last, size - 1) : size - 1;
    return range;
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
        return origin.empty() ||
               (origin.substr(0, scheme.size()) == scheme && IsOwnHost(origin.substr(scheme.size())));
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
        outgoing_ = GenerationJson(state.generation, state.running, state.failed);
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
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = Self()](beast::error_code ec, std::size_t) {
                                    self->OnHeader(ec);
                                });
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
                        GenerationJson(state.generation, state.running, state.failed) + "\n",
                        "application/json");
        }
        waitUntil_ = Clock::now() + kIdleWait;
        ServeFileOrWait();
    }

    // A page is not read while a run writes it: the request waits for the run's end (or
    // kIdleWait) on a timer that a change of the runs cancels.
    void ServeFileOrWait() {
        if (server_.status.Current().running && Clock::now() < waitUntil_) {
            Register();
            if (!server_.status.Current().running) {  // ended before the registration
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
            content =
                InjectLiveReload(content, state.generation, state.failed ? &state.error : nullptr);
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
             InjectLiveReload(page, state.generation, state.failed ? &state.error : nullptr),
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
        stream_.async_read_some(buffer_.prepare(16 * 1024), [self = Self()](beast::error_code ec,
                                                                             std::size_t n) {
            self->drained_ += n;
            if (ec || self->drained_ > kDrainLimit) return self->stream_.close();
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
    acceptor->async_accept(net::make_strand(*context), [this](beast::error_code ec,
                                                              tcp::socket socket) {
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
    const auto tryPort = [&](int port) {
        tcp::acceptor acceptor(*impl.context);
        beast::error_code ec;
        acceptor.open(tcp::v4(), ec);
        if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec) acceptor.bind({loopback, static_cast<unsigned short>(port)}, ec);
        if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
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
    const std::string tried =
        firstPort == lastPort
            ? "port " + std::to_string(firstPort) + " is"
            : "ports " + std::to_string(firstPort) + " to " + std::to_string(lastPort) + " are";
    throw VelkoError("cannot listen on 127.0.0.1: " + tried + " in use");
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

}  // namespace velko::cli
