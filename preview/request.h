#pragma once

// The request-level rules of the preview server, apart from any connection: where a request
// target leads below the served directory, the content type of a file, the byte range a
// "Range" header asks for, and the limits a request must keep.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velko::preview {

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

// The one byte range of a "Range: bytes=..." header that is served as 206. No value: the whole
// file is sent (no header, another unit, a malformed or a multiple range). `unsatisfiable`:
// a single range that lies outside the file (416).
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    bool unsatisfiable = false;
};
std::optional<ByteRange> ParseRange(std::string_view header, std::uint64_t size);

// Request limits: the request line (414), the header section with it and the header count
// (431), a body (413; only read so that the connection can go on).
inline constexpr std::size_t kRequestLineLimit = 8 * 1024;
inline constexpr std::uint32_t kHeaderLimit = 32 * 1024;
inline constexpr std::size_t kHeaderCountLimit = 100;
inline constexpr std::uint64_t kBodyLimit = 1024 * 1024;

}  // namespace velko::preview
