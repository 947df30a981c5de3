/*
 * Turns the raw text of a request into checked values: a target into a file or a redirect, a file
 * name into a content type, a Range header into offsets. The functions keep no request state and
 * report a refusal through their return value. A path is checked first as decoded text and then as
 * a real path, because a symbolic link that leads outside shows up just in the second.
 */
#include "request.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unordered_map>

#include "file_io.h"
#include "paths.h"
#include "percent_encode.h"
#include "site_facts.h"

namespace velko::preview {

namespace {

// Takes digits only, so an empty text, a sign or a blank gives no value. Eighteen digits stay
// below 10^18, so the sum cannot overflow 64 bits.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

}  // namespace

ResolvedPath ResolveRequestPath(const std::string& root, std::string_view target) {
    const ResolvedPath notFound;
    // npos is the largest size_t, so min picks whichever mark comes first; with neither, the whole
    // target is the path.
    const std::size_t queryAt = std::min(target.find('?'), target.find('#'));
    const std::string_view rawPath = target.substr(0, queryAt);
    if (rawPath.empty() || rawPath.front() != '/') return notFound;
    bool malformed = false;
    // Must come before the checks below, so that they see "%2e%2e" as "..".
    const std::string decoded = PercentDecoded(rawPath, &malformed);
    if (malformed || decoded.find('\0') != std::string::npos) return notFound;
    const std::string relative = decoded.substr(1);
    if (!relative.empty() && relative.front() == '/') return notFound;
    if (HasDotDotSegment(relative)) return notFound;

    const std::optional<std::string> realRoot = RealPath(root);
    if (!realRoot) return notFound;
    std::string candidate = *realRoot + "/" + relative;
    if (DirectoryExists(candidate)) {
        if (!relative.empty() && relative.back() != '/') {
            // Built from the still encoded path, with the query put back after the slash:
            // "/%73ub?x=1" becomes "/%73ub/?x=1".
            std::string location(rawPath);
            location += '/';
            location += target.substr(rawPath.size());
            return {ResolvedPath::Kind::Redirect, location};
        }
        candidate = DirectoryIndexFile(candidate);
    }
    const std::optional<std::string> real = RealPath(candidate);
    // The slash belongs to the prefix: with the root "/srv/site", a link to "/srv/site-old/a" does
    // not pass.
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
    // Cuts to the last segment first, so the dot in "/v1.2/readme" is not taken for the start of
    // an extension.
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    std::string ext(name.substr(dot + 1));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto found = types.find(ext);
    return found == types.end() ? "application/octet-stream" : found->second;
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
        // A missing first number means that the text before the dash is empty or malformed; the
        // dash position tells "-2" from "x-2".
        if (!last || dash != 0) return std::nullopt;
        if (*last == 0 || size == 0) return ByteRange{0, 0, true};
        // With size 10, "-4" gives 6 to 9; min keeps "-99" from wrapping below zero, so it gives 0
        // to 9.
        range.first = size - std::min(*last, size);
        range.last = size - 1;
        return range;
    }
    if (last && *last < *first) return std::nullopt;
    // "5-" may leave the last number out, but "5-x" has text after the dash and is malformed.
    if (!last && dash + 1 != rangeSet.size()) return std::nullopt;
    // Catches size 0 as well, so size - 1 below cannot wrap.
    if (*first >= size) return ByteRange{0, 0, true};
    range.first = *first;
    range.last = last ? std::min(*last, size - 1) : size - 1;
    return range;
}

}  // namespace velko::preview
