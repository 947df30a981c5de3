#pragma once

// What `serve` adds to every HTML page it sends (never to the files on disk): a script element
// that loads the reload script from the server, and while the last run failed, a banner with
// its error and a link to the banner's stylesheet. Nothing inline, so both work under a
// Content-Security-Policy of default-src 'self'.

#include <cstdint>
#include <string>
#include <string_view>

#include "generation_status.h"

namespace velko::preview {

// The reload script: it opens kSocketPath, reloads the page when a generation other than its
// own has ended (unless its page was written ahead of that run and the run wrote it the same),
// when its page was written ahead of the run going, and after a lost connection (serve stopped
// or restarted) tries again every second and reloads once when it is back.
inline constexpr std::string_view kScriptPath = "/__velko/reload.js";
// The banner's stylesheet.
inline constexpr std::string_view kStylePath = "/__velko/reload.css";
// The WebSocket: on connecting and after every change of the runs it sends GenerationJson.
inline constexpr std::string_view kSocketPath = "/__velko/socket";
// The same text once, for scripts and tests.
inline constexpr std::string_view kGenerationPath = "/__velko/generation";

std::string_view ReloadScript();
std::string_view BannerStyle();

// {"generation":N,"running":true|false,"failed":true|false,"fresh":["/a.html",...]}: the
// fresh pages by their addresses.
std::string GenerationJson(const GenerationStatus::State& state);

// `html` with the script element (and the banner when `error` is not null) inserted before the
// last "</body>" (letter case ignored), or appended when there is none. `generation` is the
// run the page belongs to (PageGeneration).
std::string InjectLiveReload(std::string_view html, std::string_view generation,
                             const std::string* error);

// Text made safe for HTML content and attribute values.
std::string EscapeHtml(std::string_view text);

}  // namespace velko::preview
