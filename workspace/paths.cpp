/*
 * Splits paths into segments with ForEachPathSegment, drops or resolves some and joins the rest
 * again. RealPath alone asks the file system; the other functions go by the spelling, so their
 * paths need not exist and symbolic links go unseen.
 */
#include "paths.h"

#include <cstdlib>
#include <vector>

namespace velko {

std::optional<std::string> RealPath(const std::string& path) {
    // With a null buffer realpath allocates the result itself, so it is copied and then freed
    // here.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::nullopt;
    std::string result = real;
    std::free(real);
    return result;
}

bool HasDotDotSegment(std::string_view path) {
    // The visitor stops the walk at the first "..", and a stopped walk returns false, hence the
    // negation.
    return !ForEachPathSegment(path, [](std::string_view segment) { return segment != ".."; });
}

std::string WithoutDotSegments(std::string_view path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::string result;
    ForEachPathSegment(path, [&](std::string_view segment) {
        if (segment.empty() || segment == ".") return true;
        if (!result.empty() || absolute) result += '/';
        result += segment;
        return true;
    });
    return result.empty() && absolute ? "/" : result;
}

namespace {

std::string JoinSegments(const std::vector<std::string_view>& segments) {
    std::string joined;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) joined += '/';
        joined += segments[i];
    }
    return joined;
}

}  // namespace

std::string LexicallyNormal(std::string_view path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> segments;
    ForEachPathSegment(path, [&](std::string_view segment) {
        if (segment == "..") {
            // A kept ".." must not be taken away by the next one: "a/../../../b" drops "a", keeps
            // two ".." and gives "../../b".
            if (!segments.empty() && segments.back() != "..") {
                segments.pop_back();
            } else if (!absolute) {
                segments.push_back(segment);
            }
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        return true;
    });
    const std::string joined = JoinSegments(segments);
    if (absolute) return "/" + joined;
    return joined.empty() ? "." : joined;
}

bool ResolveBelowTop(std::string_view base, std::string_view relative, std::string& resolved,
                     bool& namesDirectory) {
    std::vector<std::string_view> segments;
    // An empty `base` is not walked, since its single empty segment would put a "/" in front of
    // the result.
    if (!base.empty() && (relative.empty() || relative.front() != '/')) {
        ForEachPathSegment(base, [&](std::string_view segment) {
            segments.push_back(segment);
            return true;
        });
    }
    std::string_view last;
    const bool inside = ForEachPathSegment(relative, [&](std::string_view segment) {
        // Recorded before the skipping below, so that "img/" ends with an empty `last` and counts
        // as a directory.
        last = segment;
        if (segment == "..") {
            // Going up may use up the segments of `base` too: from "docs/api", "../../x" gives
            // "x", while "../../../x" fails and leaves both outputs untouched.
            if (segments.empty()) return false;
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        return true;
    });
    if (!inside) return false;
    namesDirectory = last.empty() || last == "." || last == "..";
    resolved = JoinSegments(segments);
    return true;
}

std::string_view FileExtension(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    // The result is a view into `name`, so it must not outlive those characters.
    if (dot == std::string_view::npos || dot == 0) return {};
    return last.substr(dot);
}

}  // namespace velko
