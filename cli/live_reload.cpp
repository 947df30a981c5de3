/*
 * Puts the reload script, and an escaped error banner if there is an error, into a copy of a page.
 * InjectLiveReload builds the added markup first, then has FindLastBodyEnd pick the place and
 * joins the pieces around it. The script is kept in two halves so that the page's generation
 * number can stand between them.
 */
#include "live_reload.h"

#include <algorithm>
#include <cctype>

namespace velko::cli {

namespace {

// Asks the server, by long polling, for a generation other than the page's own and reloads
// then. A failed request (the server stopped or restarted) is tried again a second later.
constexpr std::string_view kScriptHead = "<script>(function(){var g=";
constexpr std::string_view kScriptTail =
    ";function poll(){fetch('/__velko/generation?since='+g,{cache:'no-store'})"
    ".then(function(r){return r.json();})"
    ".then(function(s){if(s.generation!==g){location.reload();}else{poll();}})"
    ".catch(function(){setTimeout(poll,1000);});}poll();})();</script>";

constexpr std::string_view kBannerHead =
    "<div id=\"velko-serve-error\" style=\"position:fixed;left:0;right:0;bottom:0;"
    "z-index:2147483647;margin:0;padding:8px 12px;background:#b3261e;color:#fff;"
    "font:14px/1.4 sans-serif;white-space:pre-wrap\">Generate failed: ";
constexpr std::string_view kBannerTail = "</div>";

// Position of the last "</body>" with letter case ignored, npos when there is none.
std::size_t FindLastBodyEnd(std::string_view html) {
    constexpr std::string_view tag = "</body>";
    if (html.size() < tag.size()) return std::string_view::npos;
    // The condition lowers `at` before the body runs, so the count starts one past the last
    // possible start: 10 bytes and a 7-byte tag give 4, and 3, 2, 1, 0 are tried. The size check
    // above keeps the unsigned subtraction from wrapping.
    for (std::size_t at = html.size() - tag.size() + 1; at-- > 0;) {
        bool same = true;
        for (std::size_t i = 0; i < tag.size() && same; ++i) {
            // Without the cast, a byte above 127 could reach std::tolower as a negative value,
            // which is undefined.
            same = std::tolower(static_cast<unsigned char>(html[at + i])) == tag[i];
        }
        if (same) return at;
    }
    return std::string_view::npos;
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    // A single pass, so the ampersand that starts an added entity is not escaped again.
    for (const char c : text) {
        switch (c) {
            case '&':
                result += "&amp;";
                break;
            case '<':
                result += "&lt;";
                break;
            case '>':
                result += "&gt;";
                break;
            case '"':
                result += "&quot;";
                break;
            case '\'':
                result += "&#39;";
                break;
            default:
                result += c;
        }
    }
    return result;
}

std::string InjectLiveReload(std::string_view html, std::uint64_t generation,
                             const std::string* error) {
    std::string added;
    if (error != nullptr) {
        added += kBannerHead;
        added += EscapeHtml(*error);
        added += kBannerTail;
    }
    added += kScriptHead;
    added += std::to_string(generation);
    added += kScriptTail;
    // With no tag found, npos (the largest size_t) becomes html.size() here; substr would throw
    // for a start beyond the end.
    const std::size_t at = std::min(FindLastBodyEnd(html), html.size());
    std::string result;
    result.reserve(html.size() + added.size());
    result.append(html.substr(0, at));
    result += added;
    result.append(html.substr(at));
    return result;
}

}  // namespace velko::cli
