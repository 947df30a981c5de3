#pragma once

// The object picker's decisions without a widget: which directory a kind line names, creating
// it, which files the list shows, how a file is previewed and how large the preview is drawn.
// Names are bytes throughout; nothing here converts them.

#include <filesystem>
#include <string>
#include <vector>

namespace velko {

// A file chosen in the object picker: the list's directory and the file's name in it, as bytes.
struct ObjectChoice {
    std::string directory;
    std::string fileName;
};

// The directory of a kind line "kind=directory": the text after the first "=". A line without
// "=" names no directory (empty result).
std::string ObjectKindDirectory(const std::string& line);

// `directory` as the picker uses it: an absolute name stays, a relative one is taken from the
// project directory.
std::filesystem::path ResolveObjectDirectory(const std::filesystem::path& projectDir,
                                             const std::string& directory);

// Makes `directory` when it does not exist yet, one level only: a missing parent is not made.
// True when the directory exists afterwards.
bool EnsureObjectDirectory(const std::filesystem::path& directory);

// The ordinary files of `directory` (no subdirectories, no names starting with "."), sorted by
// name with ASCII letter case ignored (byte order breaks ties). Empty when the directory cannot
// be read.
std::vector<std::string> ListObjectFiles(const std::filesystem::path& directory);

// How a file is previewed, chosen by its extension with ASCII letter case ignored.
enum class PreviewFormat {
    None,  // not a picture the picker shows: the preview stays empty
    Png,   // ".png"
    Pnm,   // ".pnm", a portable anymap
    Jpeg,  // ".jpg", ".jpeg"
    Gif,   // ".gif", read by the general loader that picks the reader itself
};
PreviewFormat PreviewFormatFor(const std::string& fileName);

struct PreviewSize {
    int width = 0;
    int height = 0;
    bool operator==(const PreviewSize&) const = default;
};

// The size a picture is drawn at in a box: each side larger than the box is shrunk to the box
// (proportions are not kept), a side that fits keeps its own length (never enlarged).
PreviewSize PreviewSizeFor(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight);

}  // namespace velko
