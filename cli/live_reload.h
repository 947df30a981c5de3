#pragma once

// What `serve` adds to every HTML page it sends (never to the files on disk): a small script
// that waits for the next generation and reloads the page then, and while the last run failed,
// a banner with its error.

#include <cstdint>
#include <string>
#include <string_view>

namespace velko::cli {

// The address the script asks: "?since=N" waits until the generation number is no longer N.
inline constexpr std::string_view kGenerationPath = "/__velko/generation";

// `html` with the script (and the banner when `error` is not null) inserted before the last
// "</body>" (letter case ignored), or appended when there is none. `generation` is the number
// of the run whose pages are served.
std::string InjectLiveReload(std::string_view html, std::uint64_t generation,
                             const std::string* error);

// Text made safe for HTML content and attribute values.
std::string EscapeHtml(std::string_view text);

}  // namespace velko::cli
