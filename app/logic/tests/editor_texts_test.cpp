// The texts the editor commands compute: escapes, replace-list entries, colours, the internal
// link and the object text.

#include "editor_texts.h"

#include <gtest/gtest.h>

using namespace velko;

// A backslash followed by an unknown letter, or by nothing, stays as it is. For the bytes
// C:\\temp, the pass for \t takes the second backslash with the "t", so C:, one backslash, a tab
// and "emp" remain; no pair is left for the last pass.
TEST(EditorTextsTest, DecodesEscapesInTheirOrder) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"a\\:b", "a=b"},
        {"x\\ty", "x\ty"},
        {"\\b\\t\\n\\f\\r", "\b\t\n\f\r"},
        {"\\\\", "\\"},
        // Each pass also sees what earlier passes left: "\\" is undone last, so the
        // backslash in front of a "t" is still read as an escape.
        {"\\\\t", "\\\t"},
        {"C:\\\\temp", "C:\\\temp"},
        {"\\x\\", "\\x\\"},
        {"no escapes", "no escapes"},
        {"", ""},
    };
    // ASSERT_EQ ends the whole test at the first row that differs, so rows after it are not
    // reported.
    for (const auto& c : cases) ASSERT_EQ(DecodeEscapes(c.in), c.out);
}

// The split comes before the decoding. In a\:b=c=d the first raw "=" follows the "b", which gives
// a\:b and c=d, and only then does a\:b become a=b. Decoding first would split the line after "a".
// A line without "=" is all replacement, with an empty find text.
TEST(EditorTextsTest, SplitsReplaceEntriesAtTheFirstEquals) {
    const struct {
        std::string line, find, replacement;
    } cases[] = {
        {"colour=color", "colour", "color"},
        {"a\\:b=c=d", "a=b", "c=d"},
        {"tab\\t=\\n", "tab\t", "\n"},
        {"no equals", "", "no equals"},
        {"=x", "", "x"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const ReplaceEntry entry = SplitReplaceEntry(c.line);
        ASSERT_EQ(entry.find, c.find);
        ASSERT_EQ(entry.replacement, c.replacement);
    }
}

// LooksLikeColor goes by shape alone: a "#" and three or six characters after it, whatever they
// are. The digits matter only to ParseColor, which gives black for the whole colour when one is
// not hexadecimal. The short form doubles each digit: "#f80" is ff, 88, 00, so 255, 136, 0.
TEST(EditorTextsTest, ReadsAndWritesColours) {
    const struct {
        std::string text;
        bool isColor;
        Rgb rgb;
    } cases[] = {
        {"#ff8000", true, {255, 128, 0}},
        {"#f80", true, {255, 136, 0}},
        {"#FFFFFF", true, {255, 255, 255}},
        {"#zz8000", true, {0, 0, 0}},  // not hexadecimal: black
        {"#12345g", true, {0, 0, 0}},
        {"#f8 ", true, {0, 0, 0}},
        {"ff8000", false, {}},
        {"#ff800", false, {}},
        {"#ff80000", false, {}},
        {"blue", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(LooksLikeColor(c.text), c.isColor);
        // The rows that are no colour carry an empty rgb that is not compared; ParseColor is tried
        // just on texts that passed the check before it.
        if (c.isColor) {
            ASSERT_TRUE(ParseColor(c.text) == c.rgb) << c.text;
        }
    }
    // The written form has capitals and two digits for each part: 10 is "0A" and 171 is 10 * 16 +
    // 11, "AB". A short colour therefore comes back in the long form.
    ASSERT_EQ(ColorText({255, 128, 0}), std::string("#FF8000"));
    ASSERT_EQ(ColorText({0, 10, 171}), std::string("#000AAB"));
    ASSERT_EQ(ColorText(ParseColor("#f80")), std::string("#FF8800"));
}

// The same page can give either form: page1.source is a link from index.html but a pair of names
// from style.css. From index.source, a .source page is a link and an .html page is not.
TEST(EditorTextsTest, ChoosesTheLinkFormByTheTwoExtensions) {
    const std::string link3 = "*velko_ilink*{{**pageref3**#_#**nameref3**}}";
    const std::string names3 = "**pageref3**,**nameref3**";
    const struct {
        std::string currentFile, page, text;
    } cases[] = {
        {"index.html", "page1.source", link3},
        {"index.html", "style.css", link3},
        {"index.source", "page1.source", link3},
        {"index.source", "page1.html", names3},
        {"style.css", "page1.source", names3},
        {"head.div", "page1.html", names3},
        {"index.HTML", "page1.source", names3},  // the extensions compare exactly
        {"- no file -", "page1.source", names3},
        {"docs.d/readme", "a.source", names3},  // a dot in a directory is no extension
    };
    for (const auto& c : cases) {
        const InternalLink link = InternalLinkText(c.currentFile, c.page, 3);
        ASSERT_EQ(link.text, c.text);
        // The flag has to agree with the text in every row, so its expected value is derived from
        // the expected text.
        ASSERT_EQ(link.linkForm, c.text == link3);
    }
    ASSERT_EQ(InternalLinkText("a.html", "b.html", 12).text,
              std::string("*velko_ilink*{{**pageref12**#_#**nameref12**}}"));
}

// Below the output directory the extension, in any case, picks the image, video or audio call;
// other files give the bare path. Elsewhere .table, .import and .html files become an import.
// Title and alt appear just in the media calls, where their "|" stays even when both are empty.
TEST(EditorTextsTest, WritesTheObjectTextForEveryKind) {
    const std::string out = "website/";
    const struct {
        std::string directory, file, title, alt, text;
    } cases[] = {
        {"website/images", "photo.JPG", "Sea", "Blue sea",
         "*velko_image*{{images/photo.JPG|Sea|Blue sea}}"},
        {"website/images", "a.png", "", "", "*velko_image*{{images/a.png||}}"},
        {"website/images", "a.jpeg", "", "", "*velko_image*{{images/a.jpeg||}}"},
        {"website/images", "a.gif", "", "", "*velko_image*{{images/a.gif||}}"},
        {"website/pics/2024", "a.Svg", "T", "", "*velko_image*{{pics/2024/a.Svg|T|}}"},
        {"website/media", "clip.mp4", "Clip", "A clip",
         "*velko_video*{{media/clip.mp4|Clip|A clip}}"},
        {"website/media", "a.mpg", "", "", "*velko_video*{{media/a.mpg||}}"},
        {"website/media", "a.mpeg", "", "", "*velko_video*{{media/a.mpeg||}}"},
        {"website/media", "a.avi", "", "", "*velko_video*{{media/a.avi||}}"},
        {"website/media", "a.ogg", "", "", "*velko_video*{{media/a.ogg||}}"},
        {"website/media", "a.3gp", "", "", "*velko_video*{{media/a.3gp||}}"},
        {"website/media", "song.MP3", "", "", "*velko_audio*{{media/song.MP3||}}"},
        {"website/media", "a.wav", "", "", "*velko_audio*{{media/a.wav||}}"},
        {"website/files", "doc.pdf", "T", "A", "files/doc.pdf"},
        {"website/files", "README", "", "", "files/README"},
        {"tables", "prices.table", "", "", "**@import**{{tables/prices.table}}"},
        {"imports", "nav.import", "T", "A", "**@import**{{imports/nav.import}}"},
        {"imports", "part.HTML", "", "", "**@import**{{imports/part.HTML}}"},
        {"imports", "photo.png", "", "", "imports/photo.png"},  // outside: no picture call
        {"tables", "notes", "", "", "tables/notes"},
        {"websites/images", "a.png", "", "", "websites/images/a.png"},  // not the prefix
    };
    // For website/pics/2024 and a.Svg the prefix "website/" is cut and the file name joined as
    // written: pics/2024/a.Svg. The prefix includes its slash, so websites/images keeps its full
    // path.
    for (const auto& c : cases) {
        ASSERT_EQ(ObjectInsertText(c.directory, c.file, c.title, c.alt, out), c.text);
    }
    // Only the images entry lies below the given output directory; the other two do not depend on
    // it.
    ASSERT_EQ(DefaultObjectLines("site/"),
              (std::vector<std::string>{"images=site/images", "tables=tables", "imports=imports"}));
}
