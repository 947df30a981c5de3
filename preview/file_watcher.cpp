#include "file_watcher.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "file_io.h"
#include "page_tree.h"
#include "paths.h"
#include "settings.h"
#include "velko_error.h"

namespace velko::preview {

namespace {

constexpr std::uint32_t kEventMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                     IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                     IN_ONLYDIR;

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// Paths without "." or ".." segments are taken as they are: in a large site that is nearly all.
std::string Tidy(const std::string& path) {
    return path.find("/.") == std::string::npos ? path : WithoutDotSegments(path);
}

}  // namespace

std::vector<std::string> WatchedSourceFiles(const GenerationInput& input,
                                            const GenerationResult& result) {
    std::vector<std::string> written;
    written.reserve(result.filesWritten.size());
    for (const std::string& file : result.filesWritten) written.push_back(Tidy(file));
    std::sort(written.begin(), written.end());
    std::vector<std::string> watched = {Tidy(ProjectFilePath(input.projectDir)),
                                        Tidy(ProjectPath(input.projectDir, "preferences.list"))};
    watched.reserve(result.filesRead.size() + 2);
    for (const std::string& file : result.filesRead) watched.push_back(Tidy(file));
    std::erase_if(watched, [&](const std::string& file) {
        return std::binary_search(written.begin(), written.end(), file);
    });
    std::sort(watched.begin(), watched.end());
    watched.erase(std::unique(watched.begin(), watched.end()), watched.end());
    return watched;
}

std::vector<std::string> ChangedSince(const std::vector<std::string>& files,
                                      const std::vector<std::string>& known, long long sinceNs) {
    std::vector<std::string> changed;
    for (const std::string& file : files) {
        if (std::binary_search(known.begin(), known.end(), file)) continue;
        struct stat st;
        if (::stat(file.c_str(), &st) != 0) continue;
        // The change time moves with every write, rename and attribute change.
        if (Nanoseconds(st.st_ctim) >= sinceNs) changed.push_back(file);
    }
    return changed;
}

FileWatcher::FileWatcher() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) throw VelkoError("cannot watch the project's files: " + SystemReason(errno));
}

FileWatcher::~FileWatcher() {
    ::close(fd_);
}

void FileWatcher::Watch(const std::vector<std::string>& files) {
    // The same set again, every directory of it watched as it was: nothing to renew. A run that
    // read what the last one read (most saves) costs one comparison instead of a rebuild.
    if (!renew_ && files == files_) return;
    renew_ = false;
    files_ = files;
    std::sort(files_.begin(), files_.end());
    files_.erase(std::unique(files_.begin(), files_.end()), files_.end());
    dirFiles_.clear();
    // Most files share a few directories: each is looked up once.
    std::unordered_map<std::string, bool> exists;
    const auto directoryExists = [&](const std::string& dir) {
        const auto known = exists.find(dir);
        if (known != exists.end()) return known->second;
        return exists.emplace(dir, DirectoryExists(dir)).first->second;
    };
    for (const std::string& file : files_) {
        const std::string fileDir = ParentOf(file);
        std::string dir = fileDir;
        while (dir != "/" && !directoryExists(dir)) dir = ParentOf(dir);
        // Watched through a directory above its own: the next Watch looks again.
        if (dir != fileDir) renew_ = true;
        const std::size_t start = dir == "/" ? 1 : dir.size() + 1;
        const std::string first = file.substr(start, file.find('/', start) - start);
        dirFiles_[dir][first].push_back(file);
    }
    // Drop the watches no longer needed, then add (or renew) the others.
    for (auto it = watchOfDir_.begin(); it != watchOfDir_.end();) {
        if (dirFiles_.count(it->first)) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(fd_, it->second);
        dirOfWatch_.erase(it->second);
        it = watchOfDir_.erase(it);
    }
    for (const auto& [dir, unused] : dirFiles_) {
        const int wd = ::inotify_add_watch(fd_, dir.c_str(), kEventMask);
        if (wd < 0) {
            lost_ = true;  // gone meanwhile, or not readable: nothing of it can be watched
            renew_ = true;
            continue;
        }
        // A directory replaced by another one under the same name gets a new watch.
        const auto old = watchOfDir_.find(dir);
        if (old != watchOfDir_.end() && old->second != wd) dirOfWatch_.erase(old->second);
        watchOfDir_[dir] = wd;
        dirOfWatch_[wd] = dir;
    }
}

std::vector<std::string> FileWatcher::ReadChanges() {
    std::vector<std::string> changed;
    bool overflow = false;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                overflow = true;
                lost_ = true;
                continue;
            }
            const auto dir = dirOfWatch_.find(event.wd);
            if (dir == dirOfWatch_.end()) continue;
            const auto files = dirFiles_.find(dir->second);
            if (files == dirFiles_.end()) continue;
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                // The directory itself went away: every file it stood for has changed, and files
                // below it in directories of their own may have too. The next Watch renews it.
                lost_ = true;
                renew_ = true;
                for (const auto& [first, paths] : files->second) {
                    changed.insert(changed.end(), paths.begin(), paths.end());
                }
                continue;
            }
            if (event.len == 0) continue;
            // The file itself, or a directory on the way to it (created or moved here).
            const auto paths = files->second.find(name);
            if (paths != files->second.end()) {
                changed.insert(changed.end(), paths->second.begin(), paths->second.end());
            }
        }
    }
    if (overflow) changed.assign(files_.begin(), files_.end());
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    return changed;
}

}  // namespace velko::preview
