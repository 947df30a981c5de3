#pragma once

// The HTTP side of `serve`: the output directory served on 127.0.0.1, with the live-reload
// script in every HTML page and a WebSocket that tells each open page about new generations.

#include <memory>
#include <string>

#include "generation_status.h"
#include "request.h"

namespace velko::preview {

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
    // is free: with one port, the program that holds it where it can be found; a port below
    // 1024 that the system keeps for its administrator is named privileged, not in use.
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

}  // namespace velko::preview
