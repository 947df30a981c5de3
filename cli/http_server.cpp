#include "http_server.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <thread>
#include <unordered_map>

#include "file_io.h"
#include "live_reload.h"
#include "velko_error.h"

namespace velko::cli {

// ---- GenerationStatus ----------------------------------------------------------------------

void GenerationStatus::BeginRun() {
    std::lock_guard lock(mutex_);
    state_.running = true;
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
    changed_.notify_all();
    return number;
}

void GenerationStatus::AbandonRun() {
    {
        std::lock_guard lock(mutex_);
        state_.running = false;
    }
    changed_.notify_all();
}

void GenerationStatus::Close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

GenerationStatus::State GenerationStatus::Current() const {
    std::lock_guard lock(mutex_);
    return state_;
}

GenerationStatus::State GenerationStatus::WaitForOtherThan(
    std::uint64_t since, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return closed_ || state_.generation != since; });
    return state_;
}

GenerationStatus::State GenerationStatus::WaitUntilIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return closed_ || !state_.running; });
    return state_;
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

// How long a request waits for a running generation before it reads the files anyway, and how
// long the script's long poll is held open.
constexpr std::chrono::milliseconds kIdleWait{30000};
constexpr std::chrono::milliseconds kPollWait{20000};
// Request threads: browsers keep a few connections open per page, one of them in the poll.
constexpr std::size_t kThreads = 24;

bool IsHtml(const std::string& contentType) {
    return contentType.compare(0, 9, "text/html") == 0;
}

}  // namespace

struct PreviewServer::Impl {
    explicit Impl(GenerationStatus& status) : status(status) {}

    GenerationStatus& status;
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> listenEnded{false};
    std::mutex rootMutex;
    std::string root;

    std::string Root() {
        std::lock_guard lock(rootMutex);
        return root;
    }

    // A page for 404 that still carries the script: once a run writes the file, the browser
    // shows it by itself.
    void NotFound(httplib::Response& res, const GenerationStatus::State& state) {
        res.status = 404;
        const std::string page =
            "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>"
            "<body><h1>404 Not Found</h1></body></html>\n";
        res.set_content(
            InjectLiveReload(page, state.generation, state.failed ? &state.error : nullptr),
            "text/html; charset=utf-8");
    }

    void ServeGeneration(const httplib::Request& req, httplib::Response& res) {
        GenerationStatus::State state = status.Current();
        if (req.has_param("since")) {
            const std::string since = req.get_param_value("since");
            char* end = nullptr;
            const unsigned long long number = std::strtoull(since.c_str(), &end, 10);
            if (!since.empty() && *end == '\0') state = status.WaitForOtherThan(number, kPollWait);
        }
        res.set_content("{\"generation\":" + std::to_string(state.generation) +
                            ",\"running\":" + (state.running ? "true" : "false") +
                            ",\"failed\":" + (state.failed ? "true" : "false") + "}\n",
                        "application/json");
    }

    void ServeFile(const httplib::Request& req, httplib::Response& res) {
        const GenerationStatus::State state = status.WaitUntilIdle(kIdleWait);
        const ResolvedPath resolved = ResolveRequestPath(Root(), req.target);
        if (resolved.kind == ResolvedPath::Kind::Redirect) {
            res.set_redirect(resolved.path, 301);
            return;
        }
        if (resolved.kind == ResolvedPath::Kind::NotFound) return NotFound(res, state);
        std::string content;
        try {
            content = ReadFile(resolved.path);
        } catch (const std::exception&) {
            return NotFound(res, state);
        }
        const std::string type = ContentTypeFor(resolved.path);
        if (IsHtml(type)) {
            content =
                InjectLiveReload(content, state.generation, state.failed ? &state.error : nullptr);
        }
        res.set_content(std::move(content), type);
    }

    void Handle(const httplib::Request& req, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        const std::string_view target = req.target;
        const std::string_view path = target.substr(0, target.find('?'));
        if (path == kGenerationPath) return ServeGeneration(req, res);
        ServeFile(req, res);
    }
};

PreviewServer::PreviewServer(GenerationStatus& status) : impl_(std::make_unique<Impl>(status)) {
    httplib::Server& server = impl_->server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    // Plain SO_REUSEADDR: unlike SO_REUSEPORT it never lets a second server share a port that
    // one already listens on, so a busy port is seen as busy.
    server.set_socket_options([](int sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "GET" || req.method == "HEAD")
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 405;
        res.set_header("Allow", "GET, HEAD");
        res.set_content("405 Method Not Allowed\n", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    });
    Impl* impl = impl_.get();
    server.Get(".*", [impl](const httplib::Request& req, httplib::Response& res) {
        impl->Handle(req, res);
    });
    // Targets the route does not match (a line break in the path) still get a 404 page.
    server.set_error_handler([impl](const httplib::Request&, httplib::Response& res) {
        if (res.status == 404 && res.body.empty()) impl->NotFound(res, impl->status.Current());
    });
}

PreviewServer::~PreviewServer() {
    Stop();
}

void PreviewServer::SetRoot(std::string dir) {
    std::lock_guard lock(impl_->rootMutex);
    impl_->root = std::move(dir);
}

int PreviewServer::Bind(int firstPort, int attempts) {
    if (firstPort == 0) {
        const int port = impl_->server.bind_to_any_port("127.0.0.1");
        if (port <= 0) throw VelkoError("cannot listen on 127.0.0.1: no port is free");
        return port;
    }
    const int lastPort = std::min(firstPort + std::max(attempts, 1) - 1, 65535);
    for (int port = firstPort; port <= lastPort; ++port) {
        if (impl_->server.bind_to_port("127.0.0.1", port)) return port;
    }
    const std::string tried =
        firstPort == lastPort
            ? "port " + std::to_string(firstPort) + " is"
            : "ports " + std::to_string(firstPort) + " to " + std::to_string(lastPort) + " are";
    throw VelkoError("cannot listen on 127.0.0.1: " + tried + " in use");
}

void PreviewServer::Start() {
    Impl* impl = impl_.get();
    impl->thread = std::thread([impl] {
        impl->server.listen_after_bind();
        impl->listenEnded = true;
    });
    // Stop() only reaches a server that already runs: wait until it does.
    while (!impl->server.is_running() && !impl->listenEnded) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PreviewServer::Stop() {
    impl_->status.Close();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace velko::cli
