#pragma once

// The HTTP side of `serve`: the output directory served on 127.0.0.1, with the live-reload
// script in every HTML page and a WebSocket that tells each open page about new generations.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velko::cli {

// The state of the runs, shared by the loop that runs Generate and the server. Generation
// numbers count finished runs (failed ones too), from 1.
class GenerationStatus {
  public:
    struct State {
        std::uint64_t generation = 0;
        bool running = false;
        bool failed = false;  // the last finished run failed
        std::string error;    // its error
    };

    void BeginRun();
    // Ends the run and counts it; `error` set when it failed. Returns the new number.
    std::uint64_t EndRun(std::optional<std::string> error);
    // Ends a run that was stopped without counting it.
    void AbandonRun();

    State Current() const;

    // `listener` is called after every change (on the thread that made it, outside the lock);
    // an empty function removes it. Setting it waits for a call that is under way to return.
    void SetListener(std::function<void()> listener);

  private:
    void Changed();

    mutable std::mutex mutex_;
    State state_;
    std::mutex listenerMutex_;  // held while the listener runs, so removing it is safe
    std::function<void()> listener_;
};

// Where a request target leads below the served directory.
struct ResolvedPath {
    enum class Kind { File, Redirect, NotFound };
    Kind kind = Kind::NotFound;
    std::string path;  // File: the real path of the file; Redirect: the target to go to
};

// Resolves a raw request target ("/a/b.html?x=1", still percent-encoded) below `root`. Not
// found: a target that does not start with "/", a bad percent escape, a NUL, a ".." segment
// (also encoded), an absolute path after the first "/", anything that is not a regular file
// whose real path (symbolic links followed) lies inside the real `root`. A directory gives its
// index.html; a directory named without a final "/" is redirected to that name with the "/" so
// that relative links in its page work. Nothing ever lists a directory.
ResolvedPath ResolveRequestPath(const std::string& root, std::string_view target);

// The Content-Type for a file name, by its extension (letter case ignored);
// "application/octet-stream" for an unknown one.
std::string ContentTypeFor(std::string_view path);

// Serves a directory on 127.0.0.1 from a few threads driven by events, never one per
// connection:
// - GET and HEAD only (others 405), the rules of ResolveRequestPath (404 otherwise),
//   "Cache-Control: no-store" so a reload always fetches anew, no compression (loopback);
// - HTML pages with the live-reload script (and the error banner after a failed run) put in on
//   the way out; the script, the banner's stylesheet, the generation as JSON and the reload
//   WebSocket under /__velko/ (live_reload.h);
// - a request waits (without holding a thread) while a run writes the pages;
// - only Host headers naming this server are answered (403 otherwise), so that a web page
//   reached under another name cannot read the preview;
// - limits on the request line (414), the header section and the header count (431), the body
//   (413), the time a request may take to arrive and the number of connections.
class PreviewServer {
  public:
    explicit PreviewServer(GenerationStatus& status);
    ~PreviewServer();
    PreviewServer(const PreviewServer&) = delete;
    PreviewServer& operator=(const PreviewServer&) = delete;

    // The directory served (it may not exist yet).
    void SetRoot(std::string dir);

    // Binds to the first free port of `firstPort` .. `firstPort` + `attempts` - 1 (port 0: one
    // the system chooses) and returns it. Raises VelkoError naming the ports tried when none
    // is free.
    int Bind(int firstPort, int attempts);
    // Answers requests on threads of its own until Stop().
    void Start();
    // Stops at once: every connection is dropped whatever its client does, the threads are
    // joined. Safe to call twice.
    void Stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velko::cli
