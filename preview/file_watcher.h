#pragma once

// Watching the files a Generate run reads, so that `serve` can run it again after a save.

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "generator.h"

namespace velko::preview {

// The files whose change changes the site: project.velko and preferences.list (read before a
// run on `input`) and every file the run `result` read or looked for, as the generator reports
// them. Files the run itself writes (Markdown caches, pages and copies in the output directory)
// are left out even when it also read them, so a run never sets off the next one. Absolute
// paths, sorted, no doubles.
std::vector<std::string> WatchedSourceFiles(const GenerationInput& input,
                                            const GenerationResult& result);

// The files of `files` that are not in `known` (both sorted) and that changed, or came into
// being, at `sinceNs` or later. A run's watch set is only installed when the run ends, so a file
// the run read for the first time and changed meanwhile had no watch when the change came: serve
// asks this of the files new in the set. `sinceNs` is a FileStampClockNs reading, the clock file
// times come from, so every change made after it is reported (and a change made within the
// tick before it may be too, which costs one more run).
std::vector<std::string> ChangedSince(const std::vector<std::string>& files,
                                      const std::vector<std::string>& known, long long sinceNs);

// An inotify watch on the directories that hold a set of files. Events on other names in those
// directories (a run's own caches and pages, an editor's swap files) are dropped; a watched
// file that is written, replaced by a rename, created, deleted or touched is reported.
class FileWatcher {
  public:
    // Raises VelkoError when inotify is not available.
    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // The descriptor that becomes readable when events wait (for poll).
    int Fd() const { return fd_; }

    // Makes `files` (absolute paths) the watched set. A file whose directory is missing is
    // watched through the nearest directory above it that exists: creating the missing
    // directory is reported as a change of the file. The set given again costs a comparison,
    // unless a directory went away or was missing, which is looked at again.
    void Watch(const std::vector<std::string>& files);

    // Reads every waiting event without blocking and returns the watched files they touched,
    // sorted and without doubles. When the kernel's event queue overflowed, events were lost:
    // then every watched file is returned.
    std::vector<std::string> ReadChanges();

    // Whether changes may have gone unreported since the last call: the kernel's queue
    // overflowed, a directory could not be watched, or a watched directory went away or was
    // moved (the files below it in directories of their own have watches that do not tell).
    // A caller that runs from the reported changes alone then looks at every file instead.
    bool TakeLostEvents() {
        const bool lost = lost_;
        lost_ = false;
        return lost;
    }

  private:
    int fd_ = -1;
    bool lost_ = false;
    // A directory of the set was missing, could not be watched or went away: the next Watch
    // renews the watches even for the same set.
    bool renew_ = false;
    std::vector<std::string> files_;  // sorted
    // Watched directory -> the first path component below it -> the files of the set on that
    // way (the file itself, or a file below a directory of that name that is still missing).
    using FilesByName = std::unordered_map<std::string, std::vector<std::string>>;
    std::unordered_map<std::string, FilesByName> dirFiles_;
    std::unordered_map<int, std::string> dirOfWatch_;
    std::unordered_map<std::string, int> watchOfDir_;
};

}  // namespace velko::preview
