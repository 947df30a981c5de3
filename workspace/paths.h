#pragma once

// The rules for paths that every part of Velko shares: a path's segments, its normal
// spellings and a file name's extension. Paths are byte strings with "/" between segments.

#include <optional>
#include <string>
#include <string_view>

namespace velko {

// Calls `visit(segment)` for each segment of `path` between its slashes, empty ones included:
// "a//b" gives "a", "", "b"; "/a/" gives "", "a", ""; "" gives "". Stops, returning false,
// when `visit` returns false.
template <typename Visit>
bool ForEachPathSegment(std::string_view path, Visit&& visit) {
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        if (!visit(path.substr(start, slash - start))) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// Whether a segment of `path` is "..".
bool HasDotDotSegment(std::string_view path);

// `path` without its empty and "." segments, its ".." segments kept (one may pass through a
// symbolic link): "/a/./b//c/" -> "/a/b/c", "./a" -> "a". A leading "/" stays; nothing left
// gives "/" for an absolute path and "" for a relative one.
std::string WithoutDotSegments(std::string_view path);

// `path` resolved by its spelling alone: empty and "." segments removed and each ".." taking
// away the segment before it ("a//b/./c/../d" -> "a/b/d"); a ".." at the top of a relative path
// stays, at the top of an absolute one goes. Nothing left gives "." ("/" when absolute).
std::string LexicallyNormal(std::string_view path);

// Resolves `relative` (empty and "." segments skipped, ".." going up) from the directory
// `base` (segments without a final "/", "" for the top), or from the top when `relative` starts
// with "/". Returns false when a ".." would leave the top. `resolved` gets the segments joined
// with "/" ("" for the top); `namesDirectory` whether the last segment of `relative` was empty,
// "." or "..", so that it can only name a directory.
bool ResolveBelowTop(std::string_view base, std::string_view relative, std::string& resolved,
                     bool& namesDirectory);

// `path` with every symbolic link, "." and ".." resolved, as the system has it (realpath);
// nothing when it does not exist or cannot be resolved.
std::optional<std::string> RealPath(const std::string& path);

// The extension of a file name: from the last "." of the last path segment, "" when there is
// none or when that segment starts with its only "." (".htaccess" has none, "a." has ".").
std::string_view FileExtension(std::string_view name);

}  // namespace velko
