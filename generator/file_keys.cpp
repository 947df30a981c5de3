// Names under which a file is known, so that the page loop can tell whether a file that one page
// read is one that an earlier page wrote, however each of them named it.

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "generation.h"
#include "paths.h"

namespace velko::gen {

namespace {

// Symbolic links followed from one name before giving up (the system's own limit).
constexpr int kMaxLinks = 40;

std::uint64_t NameKey(std::string_view name) {
    return std::hash<std::string_view>()(name);
}

std::uint64_t InodeKey(const struct stat& st) {
    // A 64-bit mix (splitmix64's finaliser) of device and inode.
    std::uint64_t x = static_cast<std::uint64_t>(st.st_ino) ^
                      (static_cast<std::uint64_t>(st.st_dev) * 0x9E3779B97F4A7C15ULL);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

}  // namespace

std::string OutputKey(std::string_view name) {
    // Most names have no "." segment and no doubled or final slash: they are their own key.
    const bool plain = ForEachPathSegment(name, [](std::string_view segment) {
        return !segment.empty() && segment != "." && segment != "..";
    });
    return plain ? std::string(name) : LexicallyNormal(name);
}

const std::string& FileKeyMaker::ResolvedDirectory(const std::string& directory) {
    const auto found = directories_.find(directory);
    if (found != directories_.end()) return found->second;
    std::optional<std::string> resolved = RealPath(directory);
    if (!resolved) resolved = LexicallyNormal(directory);
    return directories_.emplace(directory, std::move(*resolved)).first->second;
}

// Every key of `path`: the name with its directory resolved, then, while that name is a
// symbolic link, the same for the link's target, and last the device and inode of the file
// reached, when there is one. A file written in place is the same inode under every hard link;
// a file replaced by renaming keeps its name: so two names of one file share at least one key.
void FileKeyMaker::AddKeys(std::string path, FileKeys& keys) {
    for (int link = 0; link <= kMaxLinks; ++link) {
        const std::size_t slash = path.rfind('/');
        std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
        if (slash == 0) directory = "/";
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name.empty() || name == "." || name == "..") {  // names a directory, not a file
            directory = path;
            name.clear();
        }
        std::string key = ResolvedDirectory(directory);
        if (!name.empty()) {
            if (key.back() != '/') key += '/';
            key += name;
        }
        keys.push_back(NameKey(key));

        struct stat st;
        if (::lstat(key.c_str(), &st) != 0) return;
        if (!S_ISLNK(st.st_mode)) {
            keys.push_back(InodeKey(st));
            return;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(key.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return;
        const std::string_view text(target, static_cast<std::size_t>(length));
        if (text.front() == '/') {
            path = text;
        } else {
            path = key.substr(0, key.rfind('/') + 1);
            path += text;
        }
    }
}

bool WrittenFiles::AnyOf(const FileKeys& keys) const {
    for (const std::uint64_t key : keys)
        if (Contains(key)) return true;
    return false;
}

void WrittenFiles::Add(const FileKeys& keys) {
    for (const std::uint64_t key : keys) Insert(key);
}

bool WrittenFiles::Contains(std::uint64_t key) const {
    if (key == 0) return haveZero_;
    if (slots_.empty()) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Home(key);; i = (i + 1) & mask) {
        if (slots_[i] == key) return true;
        if (slots_[i] == 0) return false;
    }
}

void WrittenFiles::Insert(std::uint64_t key) {
    if (key == 0) {
        haveZero_ = true;
        return;
    }
    if (2 * (count_ + 1) > slots_.size()) {
        std::vector<std::uint64_t> old(std::max<std::size_t>(1024, 2 * slots_.size()), 0);
        old.swap(slots_);
        count_ = 0;
        for (const std::uint64_t kept : old)
            if (kept != 0) Insert(kept);
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = Home(key);
    for (; slots_[i] != 0; i = (i + 1) & mask)
        if (slots_[i] == key) return;
    slots_[i] = key;
    ++count_;
}

}  // namespace velko::gen
