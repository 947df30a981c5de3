#pragma once

// What a run keeps for the next one: per page the fingerprints of everything its substitutions
// consulted, the names of those variables and files, the source's and the output's file stamps,
// and the output files the generator has written. Internal to the generator.
//
// The file lives in the project directory beside the Markdown caches, never in the output
// directory (which is published). A missing, unreadable, corrupt or foreign file only means
// that nothing is known: every page is computed and every Markdown page converted again.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "file_io.h"

namespace velko::gen {

// The kept state's file name in the project directory.
inline constexpr std::string_view kKeptStateName = "velko_generation.state";
// The run marker's file name beside it (LoadRunMarker).
inline constexpr std::string_view kRunMarkerName = "velko_generation.running";

// A 64-bit hash of byte strings and numbers, fed piece by piece. Pieces are length-delimited,
// so ("ab", "c") and ("a", "bc") differ.
class Hasher {
  public:
    Hasher& Add(std::string_view bytes);
    Hasher& Add(std::uint64_t number);
    std::uint64_t Value() const;

  private:
    std::uint64_t state_ = 0x6A09E667F3BCC909ULL;
};

std::uint64_t HashBytes(std::string_view bytes);

// Adds the shape of a variable line to `h`: its name and whether its value takes parameters
// ("%%0%%"), which with the values of the names used decide a substitution's result. Returns
// the position of the line's "=" (npos: none, and the name is empty).
std::size_t AddLineShape(Hasher& h, std::string_view line);

// What a stat tells about a file, enough to see that it changed: time in nanoseconds, size and
// inode. Two equal stamps may still hide a change made within the file system's clock tick, so a
// stamp is only trusted for a file that was older than the run that recorded it (KeptState).
struct FileStamp {
    long long modTimeNs = 0;
    unsigned long long size = 0;
    unsigned long long inode = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const FileInfo& info);
FileStamp StampOf(const struct stat& st);
// False when there is no such file (or it is a directory). With `dirFd` (an open directory), a
// relative `path` is taken below it: the directories above are not looked up again.
bool StampFile(const std::string& path, FileStamp& stamp, int dirFd = -1);

// A list of strings held in one string: each entry is its length in four bytes followed by its
// bytes. The kept state holds tens of thousands of short lists; one allocation each keeps the
// heap small.
class PackedList {
  public:
    PackedList() = default;
    explicit PackedList(const std::vector<std::string>& items);
    static PackedList FromBytes(std::string bytes) {
        PackedList list;
        list.bytes_ = std::move(bytes);
        return list;
    }
    // False when the bytes are not a sequence of whole entries.
    bool Valid() const;
    const std::string& Bytes() const { return bytes_; }
    std::vector<std::string> Unpack() const;
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (std::size_t at = 0; at + 4 <= bytes_.size();) {
            const std::size_t size =
                static_cast<unsigned char>(bytes_[at]) |
                static_cast<unsigned char>(bytes_[at + 1]) << 8 |
                static_cast<unsigned char>(bytes_[at + 2]) << 16 |
                static_cast<std::size_t>(static_cast<unsigned char>(bytes_[at + 3])) << 24;
            visit(std::string_view(bytes_).substr(at + 4, size));
            at += 4 + size;
        }
    }

  private:
    std::string bytes_;
};

// What one substitution of a page (its source's or its template's) consulted: the names of the
// variables and of the files, sorted; the fingerprint computed over them with that run's values
// (0: not known); and the part of it that the generated page variables gave. Equal fingerprints,
// computed over the names with today's values, mean the same result.
struct SubstitutionReads {
    PackedList variables;
    PackedList files;
    std::uint64_t fingerprint = 0;
    std::uint64_t generated = 0;
};

// An error that a built-in function wrote into a page (an error span): its line in the output
// file and the warning that tells of it. A run that leaves the page as it was warns of it again.
struct SpanWarning {
    int line = 0;
    std::string message;
    bool operator==(const SpanWarning&) const = default;
};

// One page as the last run left it.
struct PageRecord {
    std::string key;  // node text, then "\n" and the number of earlier pages with that text
    FileStamp sourceStamp;
    std::uint64_t sourceHash = 0;  // the page source's bytes
    std::string pageName;          // "*pagename*" of the source
    std::string hidden;            // "*_hidden_*" of the source
    // The two substitutions: the source's (with the Markdown conversion) and the template's.
    SubstitutionReads sourceReads;
    SubstitutionReads templateReads;
    // A hash of what the generated page variables are made from (the navigation of the whole
    // site and the source's time): while it stays the same, so do their parts of the
    // fingerprints, and the variables need not be made.
    std::uint64_t generatedInputs = 0;
    FileStamp outputStamp;         // the output file as the run left it
    std::uint64_t outputHash = 0;  // the hash of the bytes it holds
    bool haveOutput = false;
    // The hash of the bytes the Markdown cache held when the run left it (0: none): a cache is
    // only taken when it still holds them, so a state older than the cache never vouches for it.
    std::uint64_t cacheHash = 0;
    std::vector<SpanWarning> spanWarnings;  // the page's error spans, in page order
};

struct KeptState {
    std::string program;        // GenerationInput::program of the run that wrote it
    std::string outPath;        // the output directory the records are about
    std::uint64_t runHash = 0;  // the settings every page depends on
    long long runStartNs = 0;   // when the run that wrote it started (the real-time clock)
    std::vector<PageRecord> pages;
    // Output files (relative to the output directory) that the generator has written and not
    // removed since.
    std::vector<std::string> written;

    // The record of `key`, or null.
    PageRecord* Find(const std::string& key);
    void Index();

  private:
    std::unordered_map<std::string_view, std::size_t> byKey_;  // views of the pages' keys
};

// Reads the kept state; false (and `state` empty) when the file is missing or not a whole,
// intact state of this format. A state written while a run was under way (MarkRunInProgress in
// generator.cpp) has no page records and lists every output file that run might write.
bool LoadKeptState(const std::string& path, KeptState& state);
// Writes it atomically (a reader sees the old or the new file, never a part).
void SaveKeptState(const std::string& path, const KeptState& state);

// The run marker: a run that is about to write beside an intact kept state of its output
// directory puts it there first, and takes it away once its own state is in place. While it
// is there, the state's page records vouch for nothing (the run may have changed any output or
// cache), and the output files it lists count as written besides the state's own. It lists
// only what the state does not, so marking costs little however big the site.
enum class RunMarker { None, Intact, Damaged };
// Reads the marker's files (sorted); Damaged when the file is there but not a whole, intact
// marker: then nothing beside it can be trusted.
RunMarker LoadRunMarker(const std::string& path, std::vector<std::string>& files);
// Writes it atomically; `files` sorted.
void SaveRunMarker(const std::string& path, const std::vector<std::string>& files);

}  // namespace velko::gen
