// The kept state's file: a magic line, the records as length-prefixed fields, and a hash of all
// that, so that a file cut short or changed by hand is seen as corrupt and ignored.

#include "kept_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "generation.h"

namespace velko::gen {

namespace {

// Saves and loads what one run leaves for the next, and supplies the hashes, file stamps and
// packed string lists those records are made of. Saving appends fields to a Writer, seals them
// with a checksum and swaps the file into place; loading checks magic and checksum first, then
// reads the same fields in the same order through a Reader. The run marker takes the same path
// with a shorter body. Nothing in the file names its fields, so any change to their order or
// number must be made in both the save and the load function, and needs a new number in the magic
// line.
constexpr std::string_view kMagic = "velko generation state 7\n";
constexpr std::string_view kMarkerMagic = "velko generation run 1\n";

// Each step can be undone, so two different inputs never give the same output. Zero maps to zero,
// which is why the Hasher adds a constant after each call that updates its state.
std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Numbers are stored little-endian.
std::uint64_t ByteSwapped(std::uint64_t n) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped = (swapped << 8) | ((n >> (8 * i)) & 0xFF);
    return swapped;
}

// Appends fields to one string with no tags or padding: a number takes eight bytes, a text its
// length and then its bytes, a list its count and then its texts. "ab" thus takes 10 bytes.
class Writer {
  public:
    void Reserve(std::size_t size) { data_.reserve(size); }
    void Number(std::uint64_t n) {
        if constexpr (std::endian::native != std::endian::little) n = ByteSwapped(n);
        char bytes[8];
        std::memcpy(bytes, &n, 8);
        data_.append(bytes, 8);
    }
    void Text(std::string_view text) {
        Number(text.size());
        data_ += text;
    }
    void Texts(const std::vector<std::string>& texts) {
        Number(texts.size());
        for (const std::string& text : texts) Text(text);
    }
    void Stamp(const FileStamp& stamp) {
        Number(static_cast<std::uint64_t>(stamp.modTimeNs));
        Number(stamp.size);
        Number(stamp.inode);
    }
    std::string& Data() { return data_; }

  private:
    std::string data_;
};

// Reads what Writer wrote; every read past the end or of an impossible length fails the
// reader, and the caller then drops the whole state.
class Reader {
  public:
    explicit Reader(std::string_view data) : data_(data) {}
    bool Ok() const { return ok_; }
    std::uint64_t Number() {
        // at_ never passes the end, so the subtraction cannot wrap; at_ + 8 is not needed and
        // cannot overflow.
        if (data_.size() - at_ < 8) return Fail();
        std::uint64_t n = 0;
        std::memcpy(&n, data_.data() + at_, 8);
        if constexpr (std::endian::native != std::endian::little) n = ByteSwapped(n);
        at_ += 8;
        return n;
    }
    std::string Text() {
        const std::uint64_t size = Number();
        // The length comes from the file, so it is compared with what is left before anything is
        // allocated for it.
        if (!ok_ || size > data_.size() - at_) return Fail(), std::string();
        std::string text(data_.substr(at_, size));
        at_ += size;
        return text;
    }
    std::vector<std::string> Texts() {
        const std::uint64_t count = Number();
        std::vector<std::string> texts;
        // Each text takes at least the eight bytes of its length, so a count above a eighth of the
        // rest is impossible. The check keeps a wild count from reaching reserve().
        if (!ok_ || count > (data_.size() - at_) / 8) return Fail(), texts;
        texts.reserve(count);
        for (std::uint64_t i = 0; i < count && ok_; ++i) texts.push_back(Text());
        return texts;
    }
    FileStamp Stamp() {
        FileStamp stamp;
        stamp.modTimeNs = static_cast<long long>(Number());
        stamp.size = Number();
        stamp.inode = Number();
        return stamp;
    }
    bool AtEnd() const { return at_ == data_.size(); }

  private:
    // Failure sticks: with at_ at the end, every later Number gives 0 and every later Text is
    // empty. Callers can therefore read a run of fields and ask Ok() once, before they use a count
    // or accept the result.
    std::uint64_t Fail() {
        ok_ = false;
        at_ = data_.size();
        return 0;
    }
    std::string_view data_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// Writes `data` beside `path` and renames it over the old file, so a process killed at any
// moment leaves the old file or the new one. Not flushed: only a crash of the whole system may
// lose it, and that costs a full run.
// The files of this format begin with a magic line and end with a checksum of what lies
// between. CheckedBody gives that body; nothing when the file does not begin with `magic` or
// its checksum is not its body's.
std::optional<std::string_view> CheckedBody(std::string_view data, std::string_view magic) {
    if (data.size() < magic.size() + 8 || data.compare(0, magic.size(), magic) != 0)
        return std::nullopt;
    // With the 25 bytes of kMagic, a file of 100 bytes has its body at 25 to 91 and its checksum
    // in the last 8. The view points into the caller's data, which must outlive it.
    const std::string_view body = data.substr(magic.size(), data.size() - magic.size() - 8);
    Reader check(data.substr(data.size() - 8));
    if (check.Number() != HashBytes(body)) return std::nullopt;
    return body;
}

// Ends `out`, which begins with `magic`, with its body's checksum.
void Seal(Writer& out, std::string_view magic) {
    // The hash is computed before Number appends it, so it does not cover itself. Call this last:
    // a field added afterwards would make CheckedBody reject the file.
    out.Number(HashBytes(std::string_view(out.Data()).substr(magic.size())));
}

void ReplaceFile(const std::string& path, const std::string& data) {
    // In the same directory, so that the rename stays within one file system, where it replaces
    // the old file in one step.
    const std::string temporary = path + ".new";
    WriteGeneratedFile(temporary, data);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved first, because unlink may overwrite errno and the error would then give the wrong
        // reason.
        const int error = errno;
        ::unlink(temporary.c_str());
        ThrowFileError("write", path, error);
    }
}

}  // namespace

Hasher& Hasher::Add(std::string_view bytes) {
    // The length goes in first; it keeps neighbouring pieces apart and also tells a short tail
    // from one that really ends in zero bytes.
    Add(bytes.size());
    std::size_t i = 0;
    if (bytes.size() >= 128) {
        // Long texts (page sources, pages, the menu) in eight independent lanes, so the
        // multiplications overlap; each lane is folded in at the end.
        std::uint64_t lanes[8];
        // Each lane starts from a different value, so equal words in different lanes do not
        // develop alike.
        for (int lane = 0; lane < 8; ++lane)
            lanes[lane] = state_ ^ (0x243F6A8885A308D3ULL * static_cast<std::uint64_t>(lane + 1));
        // Takes whole blocks of 64 bytes and leaves the rest to the loops below. Of 203 bytes,
        // three blocks take 192, the next loop one word of 8, and the tail the last 3.
        for (; i + 64 <= bytes.size(); i += 64) {
            for (int lane = 0; lane < 8; ++lane) {
                std::uint64_t word;
                std::memcpy(&word, bytes.data() + i + 8 * lane, 8);
                lanes[lane] = (lanes[lane] ^ word) * 0x9E3779B97F4A7C15ULL;
                lanes[lane] ^= lanes[lane] >> 29;
            }
        }
        for (const std::uint64_t lane : lanes) state_ = Mix(state_ ^ lane) + 0x9E3779B97F4A7C15ULL;
    }
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        state_ = Mix(state_ ^ word) + 0x9E3779B97F4A7C15ULL;
    }
    // The unused bytes of the tail stay zero. This step runs even when no bytes are left.
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
    state_ = Mix(state_ ^ tail ^ 0xA5) + 0x9E3779B97F4A7C15ULL;
    return *this;
}

Hasher& Hasher::Add(std::uint64_t number) {
    state_ = Mix(state_ ^ number) + 0xD1B54A32D192ED03ULL;
    return *this;
}

std::uint64_t Hasher::Value() const {
    return Mix(state_ ^ 0x2545F4914F6CDD1DULL);
}

std::uint64_t HashBytes(std::string_view bytes) {
    return Hasher().Add(bytes).Value();
}

// For "title=Hi %%0%%" this adds "title" and 1 and returns 5. The rest of the value is not hashed
// here. The search starts at the "=", so a "%%0%%" in the name does not count.
std::size_t AddLineShape(Hasher& h, std::string_view line) {
    const std::size_t equals = line.find('=');
    h.Add(line.substr(0, equals == std::string_view::npos ? 0 : equals));
    h.Add(equals != std::string_view::npos && line.find("%%0%%", equals) != std::string_view::npos);
    return equals;
}

FileStamp StampOf(const FileInfo& info) {
    return {info.modTimeNs, info.size, info.inode};
}

FileStamp StampOf(const struct stat& st) {
    return {Nanoseconds(st.st_mtim), static_cast<unsigned long long>(st.st_size), st.st_ino};
}

bool StampFile(const std::string& path, FileStamp& stamp, int dirFd) {
    struct stat st;
    // Absolute paths ignore `dirFd`, and without one a relative path is taken from the working
    // directory.
    const int at = dirFd >= 0 && !path.empty() && path.front() != '/' ? dirFd : AT_FDCWD;
    // The flags are 0, so a symbolic link is followed and the stamp is its target's. Any failure
    // of the call counts as no file, and `stamp` is then left as it was.
    if (::fstatat(at, path.c_str(), &st, 0) != 0 || S_ISDIR(st.st_mode)) return false;
    stamp = StampOf(st);
    return true;
}

PackedList::PackedList(const std::vector<std::string>& items) {
    std::size_t size = 0;
    for (const std::string& item : items) size += 4 + item.size();
    bytes_.reserve(size);
    for (const std::string& item : items) {
        // Lowest byte first, as Valid and ForEach read it: "ab" is stored as 2, 0, 0, 0, 'a', 'b'.
        for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>(item.size() >> (8 * i));
        bytes_ += item;
    }
}

// Must be asked of bytes that come from a file, since ForEach does not check the lengths it
// follows. An empty list is valid; one to three bytes left after the last entry are not.
bool PackedList::Valid() const {
    std::size_t at = 0;
    while (at + 4 <= bytes_.size()) {
        std::size_t size = 0;
        for (int i = 0; i < 4; ++i)
            size |= static_cast<std::size_t>(static_cast<unsigned char>(bytes_[at + i])) << (8 * i);
        if (size > bytes_.size() - at - 4) return false;
        at += 4 + size;
    }
    return at == bytes_.size();
}

std::vector<std::string> PackedList::Unpack() const {
    std::vector<std::string> items;
    ForEach([&](std::string_view item) { items.emplace_back(item); });
    return items;
}

// Sees only what the last Index() saw. The pointer goes into `pages` and is lost when that vector
// reallocates.
PageRecord* KeptState::Find(const std::string& key) {
    const auto found = byKey_.find(key);
    return found == byKey_.end() ? nullptr : &pages[found->second];
}

// Must run again after `pages` or a key changes: the map holds views of the keys, and moving a
// record can move a short key's characters. Of two equal keys, the first record wins.
void KeptState::Index() {
    byKey_.clear();
    byKey_.reserve(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) byKey_.emplace(pages[i].key, i);
}

bool LoadKeptState(const std::string& path, KeptState& state) {
    state = KeptState();
    std::string data;
    try {
        if (!ReadFileIfExists(path, data)) return false;
    } catch (const std::exception&) {
        return false;
    }
    const std::optional<std::string_view> body = CheckedBody(data, kMagic);
    if (!body) return false;

    Reader in(*body);
    state.program = in.Text();
    state.outPath = in.Text();
    state.runHash = in.Number();
    state.runStartNs = static_cast<long long>(in.Number());
    const std::uint64_t count = in.Number();
    // A bound on the count before the resize, as every record takes more than one byte. A failed
    // read gives 0 here and is caught by the final check.
    if (count > body->size()) {
        state = KeptState();
        return false;
    }
    state.pages.resize(count);
    for (PageRecord& page : state.pages) {
        page.key = in.Text();
        page.sourceStamp = in.Stamp();
        page.sourceHash = in.Number();
        page.pageName = in.Text();
        page.hidden = in.Text();
        page.generatedInputs = in.Number();
        for (SubstitutionReads* reads : {&page.sourceReads, &page.templateReads}) {
            reads->fingerprint = in.Number();
            reads->generated = in.Number();
            for (PackedList* list : {&reads->variables, &reads->files}) {
                *list = PackedList::FromBytes(in.Text());
                // A failed read yields an empty list, which passes this test; the Ok() check
                // further down catches it.
                if (!list->Valid()) {
                    state = KeptState();
                    return false;
                }
            }
        }
        page.outputStamp = in.Stamp();
        page.outputHash = in.Number();
        page.haveOutput = in.Number() != 0;
        page.cacheHash = in.Number();
        const std::uint64_t warnings = in.Number();
        if (!in.Ok() || warnings > body->size() / 16) {  // a warning takes 16 bytes at least
            state = KeptState();
            return false;
        }
        page.spanWarnings.resize(warnings);
        for (SpanWarning& warning : page.spanWarnings) {
            warning.line = static_cast<int>(in.Number());
            warning.message = in.Text();
        }
        // Only saves going through the remaining records; the check after the loop drops the
        // state.
        if (!in.Ok()) break;
    }
    state.written = in.Texts();
    // Bytes left over mean that the fields were not what this code expects. The order is checked
    // too, so whoever saves a state must sort `written`, or the next load rejects it.
    if (!in.Ok() || !in.AtEnd() || !std::is_sorted(state.written.begin(), state.written.end())) {
        state = KeptState();
        return false;
    }
    // Comes last, when the keys have reached their final place.
    state.Index();
    return true;
}

void SaveKeptState(const std::string& path, const KeptState& state) {
    Writer out;
    // An upper estimate, so that the data is built without reallocating. Outside the pages, seven
    // numbers of 8 bytes are written (56 of the 72); a page has 23 where 28 are allowed for. A new
    // field beyond that costs only a reallocation.
    std::size_t size = kMagic.size() + 72 + state.program.size() + state.outPath.size();
    for (const PageRecord& page : state.pages) {
        size += 28 * 8 + page.key.size() + page.pageName.size() + page.hidden.size();
        for (const SpanWarning& warning : page.spanWarnings) size += 16 + warning.message.size();
        for (const SubstitutionReads* reads : {&page.sourceReads, &page.templateReads})
            size += reads->variables.Bytes().size() + reads->files.Bytes().size();
    }
    for (const std::string& name : state.written) size += 8 + name.size();
    out.Reserve(size);
    out.Data() += kMagic;
    out.Text(state.program);
    out.Text(state.outPath);
    out.Number(state.runHash);
    out.Number(static_cast<std::uint64_t>(state.runStartNs));
    out.Number(state.pages.size());
    for (const PageRecord& page : state.pages) {
        out.Text(page.key);
        out.Stamp(page.sourceStamp);
        out.Number(page.sourceHash);
        out.Text(page.pageName);
        out.Text(page.hidden);
        out.Number(page.generatedInputs);
        for (const SubstitutionReads* reads : {&page.sourceReads, &page.templateReads}) {
            out.Number(reads->fingerprint);
            out.Number(reads->generated);
            out.Text(reads->variables.Bytes());
            out.Text(reads->files.Bytes());
        }
        out.Stamp(page.outputStamp);
        out.Number(page.outputHash);
        out.Number(page.haveOutput ? 1 : 0);
        out.Number(page.cacheHash);
        out.Number(page.spanWarnings.size());
        for (const SpanWarning& warning : page.spanWarnings) {
            out.Number(static_cast<std::uint64_t>(warning.line));
            out.Text(warning.message);
        }
    }
    out.Texts(state.written);
    Seal(out, kMagic);
    ReplaceFile(path, out.Data());
}

RunMarker LoadRunMarker(const std::string& path, std::vector<std::string>& files) {
    files.clear();
    std::string data;
    try {
        if (!ReadFileIfExists(path, data)) return RunMarker::None;
    } catch (const std::exception&) {
        // A marker that is there but cannot be read is Damaged, not None: taking it for absent
        // would let the state's page records count again. LoadKeptState needs no such difference,
        // as both cases leave it with nothing known.
        return RunMarker::Damaged;
    }
    const std::optional<std::string_view> body = CheckedBody(data, kMarkerMagic);
    if (!body) return RunMarker::Damaged;
    Reader in(*body);
    files = in.Texts();
    if (!in.Ok() || !in.AtEnd() || !std::is_sorted(files.begin(), files.end())) {
        files.clear();
        return RunMarker::Damaged;
    }
    return RunMarker::Intact;
}

// An empty list still makes an intact marker, of 39 bytes: 23 of magic, 8 for the count and 8 of
// checksum. An unsorted list would be read back as Damaged.
void SaveRunMarker(const std::string& path, const std::vector<std::string>& files) {
    Writer out;
    out.Data() += kMarkerMagic;
    out.Texts(files);
    Seal(out, kMarkerMagic);
    ReplaceFile(path, out.Data());
}

}  // namespace velko::gen
