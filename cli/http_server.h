#pragma once

// The HTTP side of `serve`: the output directory served on 127.0.0.1, with the live-reload
// script in every HTML page and an endpoint that tells the browser about new generations.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velko::cli {

// The state of the runs, shared by the loop that runs Generate and the threads that answer
// requests. Generation numbers count finished runs (failed ones too), from 1.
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
    // Wakes every waiter for good (the server is stopping).
    void Close();

    State Current() const;
    // Waits until the generation number differs from `since`, the status is closed or
    // `timeout` has passed; returns the state then.
    State WaitForOtherThan(std::uint64_t since, std::chrono::milliseconds timeout) const;
    // Waits until no run is going on (so a page is not read while it is written), at most
    // `timeout`; returns the state then.
    State WaitUntilIdle(std::chrono::milliseconds timeout) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    State state_;
    bool closed_ = false;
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

// Serves a directory on 127.0.0.1: GET and HEAD only (others 405), the rules of
// ResolveRequestPath (404 otherwise), "Cache-Control: no-store" so a reload always fetches
// anew, HTML pages with the live-reload script (and the error banner after a failed run) put in
// on the way out, and kGenerationPath for the script.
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
    // Answers requests on a thread of its own until Stop().
    void Start();
    // Stops answering, wakes waiting requests and joins the threads. Safe to call twice.
    void Stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velko::cli
