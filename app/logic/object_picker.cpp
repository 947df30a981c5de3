/*
 * Holds the rules behind the object picker: a kind line is split into its directory, which is
 * resolved against the project, created if needed and then listed, and a file's extension and the
 * box give its preview. The functions share no state, so the caller passes each result on to the
 * next. Checking, creating and opening a directory report failure through error codes, which
 * become false or an empty list.
 */
#include "object_picker.h"

#include <algorithm>
#include <system_error>

namespace velko {

namespace {

// Works on ASCII only, so bytes of other characters stay unchanged whatever the locale.
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Names equal but for case fall back to byte order, so "A.png" comes before "a.png" and the order
// does not depend on how the directory was read. Comparing as unsigned char puts bytes from 0x80
// up after ASCII, also where char is signed.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    const auto less = [](char x, char y) {
        return static_cast<unsigned char>(AsciiLower(x)) <
               static_cast<unsigned char>(AsciiLower(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), less)) return false;
    return a < b;
}

// The extension of a file name, from its last "." on, in lower case; empty without one.
std::string LowerExtension(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a directory: "a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = fileName.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), AsciiLower);
    return ext;
}

}  // namespace

std::string ObjectKindDirectory(const std::string& line) {
    const std::size_t eq = line.find('=');
    // Later equal signs stay in the directory: "a=b=c" gives "b=c".
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

std::filesystem::path ResolveObjectDirectory(const std::filesystem::path& projectDir,
                                             const std::string& directory) {
    const std::filesystem::path dir(directory);
    if (dir.is_absolute() || projectDir.empty()) return dir;
    return projectDir / dir;
}

bool EnsureObjectDirectory(const std::filesystem::path& directory) {
    std::error_code error;
    if (std::filesystem::is_directory(directory, error)) return true;
    std::filesystem::create_directory(directory, error);
    // Checked again because create_directory also returns false when the directory already exists,
    // for instance if another process made it after the first check.
    return std::filesystem::is_directory(directory, error);
}

std::vector<std::string> ListObjectFiles(const std::filesystem::path& directory) {
    std::vector<std::string> files;
    std::error_code error;
    std::filesystem::directory_iterator it(directory, error);
    if (error) return files;
    for (const std::filesystem::directory_entry& entry : it) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        // A file that cannot be examined, such as a broken link, is skipped without ending the
        // listing.
        std::error_code statError;
        if (!entry.is_regular_file(statError)) continue;  // follows links to files
        files.push_back(std::move(name));
    }
    std::sort(files.begin(), files.end(), LessIgnoringCase);
    return files;
}

PreviewFormat PreviewFormatFor(const std::string& fileName) {
    const std::string ext = LowerExtension(fileName);
    if (ext == ".png") return PreviewFormat::Png;
    if (ext == ".pnm") return PreviewFormat::Pnm;
    if (ext == ".jpg" || ext == ".jpeg") return PreviewFormat::Jpeg;
    if (ext == ".gif") return PreviewFormat::Gif;
    return PreviewFormat::None;
}

// Each side is limited on its own: an 800 by 100 picture in a 200 by 150 box gives 200 by 100.
PreviewSize PreviewSizeFor(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight) {
    return {std::min(pictureWidth, boxWidth), std::min(pictureHeight, boxHeight)};
}

}  // namespace velko
