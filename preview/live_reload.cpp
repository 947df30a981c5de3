#include "live_reload.h"

#include <algorithm>
#include <cctype>

namespace velko::preview {

namespace {

// The page's own generation comes from the script element's data-generation. A message with a
// generation other than that one, sent when no run is going on, reloads the page; so does the
// first message after a lost connection, since a restarted serve counts from 1 again.
constexpr std::string_view kScript =
    "(function(){\n"
    "var s=document.currentScript;\n"
    "var g=s?s.getAttribute('data-generation'):'';\n"
    "var lost=false;\n"
    "function connect(){\n"
    "var w=new WebSocket((location.protocol==='https:'?'wss://':'ws://')+location.host+"
    "'/__velko/socket');\n"
    "w.onmessage=function(e){var m=JSON.parse(e.data);\n"
    "if(m.running)return;\n"
    "if(lost||String(m.generation)!==g){w.onclose=null;location.reload();}};\n"
    "w.onclose=function(){lost=true;setTimeout(connect,1000);};}\n"
    "connect();})();\n";

constexpr std::string_view kStyle =
    "#velko-serve-error{position:fixed;left:0;right:0;bottom:0;z-index:2147483647;margin:0;"
    "padding:8px 12px;background:#b3261e;color:#fff;font:14px/1.4 sans-serif;"
    "white-space:pre-wrap}\n";

constexpr std::string_view kScriptHead = "<script src=\"/__velko/reload.js\" data-generation=\"";
constexpr std::string_view kScriptTail = "\"></script>";

constexpr std::string_view kBannerHead =
    "<link rel=\"stylesheet\" href=\"/__velko/reload.css\">"
    "<div id=\"velko-serve-error\">Generate failed: ";
constexpr std::string_view kBannerTail = "</div>";

// Position of the last "</body>" with letter case ignored, npos when there is none.
std::size_t FindLastBodyEnd(std::string_view html) {
    constexpr std::string_view tag = "</body>";
    if (html.size() < tag.size()) return std::string_view::npos;
    for (std::size_t at = html.size() - tag.size() + 1; at-- > 0;) {
        bool same = true;
        for (std::size_t i = 0; i < tag.size() && same; ++i) {
            same = std::tolower(static_cast<unsigned char>(html[at + i])) == tag[i];
        }
        if (same) return at;
    }
    return std::string_view::npos;
}

}  // namespace

std::string_view ReloadScript() {
    return kScript;
}

std::string_view BannerStyle() {
    return kStyle;
}

std::string GenerationJson(std::uint64_t generation, bool running, bool failed) {
    return "{\"generation\":" + std::to_string(generation) +
           ",\"running\":" + (running ? "true" : "false") +
           ",\"failed\":" + (failed ? "true" : "false") + "}";
}

std::string EscapeHtml(std::string_view text) {
    std::string result;
    result.reserve(text.size());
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
    const std::size_t at = std::min(FindLastBodyEnd(html), html.size());
    std::string result;
    result.reserve(html.size() + added.size());
    result.append(html.substr(0, at));
    result += added;
    result.append(html.substr(at));
    return result;
}

}  // namespace velko::preview
