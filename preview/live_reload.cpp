#include "live_reload.h"

#include <algorithm>
#include <cctype>

namespace velko::preview {

namespace {

// The page's own generation comes from the script element's data-generation: a run's number,
// or for a page written ahead of a run, that run's number and "e". A message of a finished run
// other than the page's reloads it, unless the page was written ahead of that run and the run
// wrote it the same (its address is in "fresh"); a message of a run going reloads the page when
// it was written ahead of that run and the page is older; so does the first message after a
// lost connection, since a restarted serve counts from 1 again.
constexpr std::string_view kScript =
    "(function(){\n"
    "var s=document.currentScript;\n"
    "var g=s?s.getAttribute('data-generation'):'';\n"
    "var lost=false;\n"
    "function connect(){\n"
    "var w=new WebSocket((location.protocol==='https:'?'wss://':'ws://')+location.host+"
    "'/__velko/socket');\n"
    "w.onmessage=function(e){var m=JSON.parse(e.data);\n"
    "var f=(m.fresh||[]).indexOf(location.pathname)>=0;\n"
    "if(m.running){if(f&&g!==(m.generation+1)+'e'){w.onclose=null;location.reload();}return;}\n"
    "if(lost||(g!==String(m.generation)&&!(f&&g===m.generation+'e')))"
    "{w.onclose=null;location.reload();}};\n"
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

std::string GenerationJson(const GenerationStatus::State& state) {
    std::string json = "{\"generation\":" + std::to_string(state.generation) +
                       ",\"running\":" + (state.running ? "true" : "false") +
                       ",\"failed\":" + (state.failed ? "true" : "false") + ",\"fresh\":[";
    for (std::size_t i = 0; i < state.fresh.addresses.size(); ++i) {
        if (i > 0) json += ',';
        json += '"';
        for (const char c : state.fresh.addresses[i]) {
            // Addresses are percent-encoded; a quote or backslash is escaped all the same.
            if (c == '"' || c == '\\') json += '\\';
            json += c;
        }
        json += '"';
    }
    return json + "]}";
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

std::string InjectLiveReload(std::string_view html, std::string_view generation,
                             const std::string* error) {
    std::string added;
    if (error != nullptr) {
        added += kBannerHead;
        added += EscapeHtml(*error);
        added += kBannerTail;
    }
    added += kScriptHead;
    added += EscapeHtml(generation);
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
