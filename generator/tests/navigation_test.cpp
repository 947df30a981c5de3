// Navigation built from the page tree: menu and sitemap, breadcrumb, neighbour and child links,
// page references, hidden pages.

#include <gmock/gmock.h>

#include <algorithm>

#include "site_fixture.h"

namespace velko::testing {
namespace {

using ::testing::ElementsAre;

// Checks the navigation that a run writes into real pages: each test sets up a project, generates
// the site, then compares lines read back from the output or the log. Files or Write supply the
// project and preferences its settings, so both must be complete before Generate runs. Most
// expectations are whole lines with their indentation, because the nesting of the lists is what is
// under test. The four marker lines here bound the menu and the sitemap inside a page, and Slice
// returns both bounds with the lines between them.
constexpr const char* kMenuEnd = "</ul> <!-- menu level0 -->";
constexpr const char* kSitemapEnd = "</ul> <!-- sitemap level0 -->";
// The start lines contain the level class and the id, so they match only while the class settings
// keep the values spelled here. A test that changes preferences.cssMnLevel has to bring its own
// start line.
constexpr const char* kMenuStart =
    "<ul class=\"velko_menu velko menu menulevel0\" id=\"velko_menu\">";
constexpr const char* kSitemapStart =
    "<ul class=\"velko_sitemap velko sitemap sitemaplevel0\" id=\"velko_sitemap\">";

// Cuts one list out of a written page, so that a test can compare the list without the page body
// or the other list around it. The tree, preferences and observer that the tests change come from
// SiteTest.
class NavigationTest : public SiteTest {
  protected:
    // A template showing the menu and the sitemap; the menu of every page is the same.
    void UseNavigationTemplate() {
        // Has to be written before Generate. The content marker stands first, so in the output
        // index 0 is that marker, index 1 the comment line of the source and index 2 the first
        // line of its body; the tests below index pages that way.
        Write("velko.template", "<!-- content -->\n**menu**\n**sitemap**\n");
    }
    std::vector<std::string> Menu(const std::string& page) {
        // Finds the menu by its exact first line, so it suits only a menu with the default level
        // class.
        return Slice(ReadLines(page), kMenuStart, kMenuEnd);
    }
    std::vector<std::string> Sitemap(const std::string& page) {
        return Slice(ReadLines(page), kSitemapStart, kSitemapEnd);
    }
};

// The smallest tree with a parent and two siblings: it shows a list opening below an item, the
// join between siblings and the closing of both levels.
TEST_F(NavigationTest, MenuSitemapAndBreadcrumbOfTheWorkedExample) {
    Files(R"(
-- project.velko --
velko.template
index.source
	page1.source
	page2.source
-- index.source --
*pagename*=Home
<!-- x -->
<p>body</p>
-- page1.source --
*pagename*=Page 1
<!-- x -->
**breadcrumbnames**
**breadcrumb**
-- page2.source --
*pagename*=Page 2
<!-- x -->
<p>body</p>
)");
    UseNavigationTemplate();
    const std::vector<std::string> log = Generate();
    // The menu pass logs one entry per page in tree order, a parent before its children, and ends
    // before the global variables are reported as created.
    EXPECT_THAT(
        Slice(log, "G:     menu, sitemap \u2026", "G:  \u2026 global vars created"),
        ElementsAre("G:     menu, sitemap \u2026", "G:       menu entry index.source added",
                    "G:       menu entry page1.source added",
                    "G:       menu entry page2.source added", "G:  \u2026 global vars created"));
    // Indentation follows the level n: a "ul" below an item stands at 4n spaces, its "li" at 4n+2
    // and the link at 4n+4, so 4, 6 and 8 for level 1. A sibling's "li" opens on the line that
    // closes the one before it.
    EXPECT_THAT(Menu("website/index.html"),
                ElementsAre(kMenuStart, "  <li class=\"velko menu menulevel0\" id=\"menu_index\">",
                            "    <a class=\"velko menu\" href=\"index.html\">Home</a>",
                            "    <ul class=\"velko menu menulevel1\">",
                            "      <li class=\"velko menu menulevel1\" id=\"menu_page1\">",
                            "        <a class=\"velko menu\" href=\"page1.html\">Page 1</a>",
                            "      </li><li class=\"velko menu menulevel1\" id=\"menu_page2\">",
                            "        <a class=\"velko menu\" href=\"page2.html\">Page 2</a>",
                            "      </li>", "    </ul>", "  </li>", kMenuEnd));
    // The sitemap has the same shape as the menu, but its items carry no id; only the menu items
    // are named after their page.
    EXPECT_THAT(Sitemap("website/page2.html"),
                ElementsAre(kSitemapStart, "  <li class=\"velko sitemap sitemaplevel0\">",
                            "    <a class=\"velko sitemap\" href=\"index.html\">Home</a>",
                            "    <ul class=\"velko sitemap sitemaplevel1\">",
                            "      <li class=\"velko sitemap sitemaplevel1\">",
                            "        <a class=\"velko sitemap\" href=\"page1.html\">Page 1</a>",
                            "      </li><li class=\"velko sitemap sitemaplevel1\">",
                            "        <a class=\"velko sitemap\" href=\"page2.html\">Page 2</a>",
                            "      </li>", "    </ul>", "  </li>", kSitemapEnd));
    const LineList page1 = ReadLines("website/page1.html");
    // The names in this breadcrumb are node names without the extension, joined by a slash, and
    // not the page names: "index/page1" rather than "Home/Page 1".
    EXPECT_EQ(page1[2], "index/page1");
    // Each crumb after the first sits in a span inside the one before it, so all spans close
    // together at the end: two for a page at level 1, the outer one and one for the level.
    // "*bullet*" comes out as it stands in this project.
    EXPECT_EQ(page1[3],
              "<span class=\"velko_breadcrumb velko breadcrumb\"><a class=\"velko breadcrumb\" "
              "href=\"index.html\">Home</a><span class=\"velko breadcrumb breadcrumblevel1\">"
              "*bullet*<a class=\"velko breadcrumb\" href=\"page1.html\">Page 1</a></span></span>");
}

// A node text with a folder is one page: its menu, sitemap, child and breadcrumb links all
// keep the folder, and its breadcrumb has one crumb for it.
TEST_F(NavigationTest, PagesInFoldersKeepTheFolderInEveryLink) {
    Files(R"(
-- project.velko --
velko.template
index.source
	docs/guide.source
		docs/deep/page.source
-- index.source --
*pagename*=Home
<!-- x -->
**child0file**
-- docs/guide.source --
*pagename*=Guide
<!-- x -->
<p>guide</p>
-- docs/deep/page.source --
*pagename*=Deep
<!-- x -->
**breadcrumbnames**
**breadcrumb**
**parentfile**
)");
    UseNavigationTemplate();
    // Both output folders exist before the run, since docs/deep brings docs with it. The test
    // therefore says nothing about a run that would have to make them.
    MakeDirectories(PathOf("website/docs/deep"));
    Generate();
    // Links are written from the site root even on a page two folders down, because the same menu
    // goes into every page. Levels come from the tabs in the tree and not from the folders:
    // docs/guide is level 1 because it is a child of index.
    EXPECT_THAT(
        Menu("website/docs/deep/page.html"),
        ElementsAre(kMenuStart, "  <li class=\"velko menu menulevel0\" id=\"menu_index\">",
                    "    <a class=\"velko menu\" href=\"index.html\">Home</a>",
                    "    <ul class=\"velko menu menulevel1\">",
                    "      <li class=\"velko menu menulevel1\" id=\"menu_docs/guide\">",
                    "        <a class=\"velko menu\" href=\"docs/guide.html\">Guide</a>",
                    "        <ul class=\"velko menu menulevel2\">",
                    "          <li class=\"velko menu menulevel2\" id=\"menu_docs/deep/page\">",
                    "            <a class=\"velko menu\" href=\"docs/deep/page.html\">Deep</a>",
                    "          </li>", "        </ul>", "      </li>", "    </ul>", "  </li>",
                    kMenuEnd));
    EXPECT_THAT(
        Sitemap("website/index.html"),
        ::testing::Contains(
            "            <a class=\"velko sitemap\" href=\"docs/deep/page.html\">Deep</a>"));
    // Index 2 is the first body line of index.source, where child0file stands; the link of the
    // first child keeps its folder too.
    EXPECT_EQ(ReadLines("website/index.html")[2], "docs/guide.html");
    const LineList page = ReadLines("website/docs/deep/page.html");
    // Three crumbs, not five: index, docs/guide and docs/deep/page. The slash joins crumbs and
    // also separates folders, so the text alone does not show where a crumb ends.
    EXPECT_EQ(page[2], "index/docs/guide/docs/deep/page");
    EXPECT_EQ(page[3],
              "<span class=\"velko_breadcrumb velko breadcrumb\"><a class=\"velko breadcrumb\" "
              "href=\"index.html\">Home</a><span class=\"velko breadcrumb breadcrumblevel1\">"
              "*bullet*<a class=\"velko breadcrumb\" href=\"docs/guide.html\">Guide</a><span "
              "class=\"velko breadcrumb breadcrumblevel2\">*bullet*<a class=\"velko breadcrumb\" "
              "href=\"docs/deep/page.html\">Deep</a></span></span></span>");
    // The parent's path is given from the site root, not relative to docs/deep.
    EXPECT_EQ(page[4], "docs/guide.html");
}

TEST_F(NavigationTest, ClassSettingsAndMenuLevels) {
    Files(R"(
-- project.velko --
velko.template
index.source
	page1.source
about.source
-- index.source --
*pagename*=Home
<!-- x -->
<p>body</p>
-- page1.source --
*pagename*=Page 1
<!-- x -->
<p>body</p>
-- about.source --
*pagename*=About
<!-- x -->
<p>body</p>
)");
    UseNavigationTemplate();
    // The value is a number of levels, not the deepest level shown: 1 keeps level 0 alone, so Home
    // and About stay and Page 1 goes.
    preferences.menuLevel = 1;
    // Only the part before the number is replaced: "nav" gives "nav0" on the list and on its
    // items.
    preferences.cssMnLevel = "nav";
    Generate();
    const char* navStart = "<ul class=\"velko_menu velko menu nav0\" id=\"velko_menu\">";
    EXPECT_THAT(Slice(ReadLines("website/about.html"), navStart, kMenuEnd),
                ElementsAre(navStart, "  <li class=\"velko menu nav0\" id=\"menu_index\">",
                            "    <a class=\"velko menu\" href=\"index.html\">Home</a>",
                            "  </li><li class=\"velko menu nav0\" id=\"menu_about\">",
                            "    <a class=\"velko menu\" href=\"about.html\">About</a>", "  </li>",
                            kMenuEnd));
    // Twelve lines are the two bounds, three lines for Home, two around the inner list, two for
    // Page 1, the joined line between Home and About, and two for About up to its closing. Finding
    // the list at all also shows that the menu's class setting leaves the sitemap alone.
    EXPECT_EQ(Sitemap("website/about.html").size(), 12u);  // the sitemap keeps every level

    // With no levels the list is empty but still written, so its two bounds follow each other. The
    // class goes back to the default because Menu looks for the default start line.
    preferences.menuLevel = 0;
    preferences.cssMnLevel = "menulevel";
    Generate();
    EXPECT_THAT(Menu("website/about.html"), ElementsAre(kMenuStart, kMenuEnd));
}

// The tree ends at its deepest page, so nothing after it triggers the closing: the end of the walk
// has to close level 2, then 1, then 0, each "li" before the "ul" around it.
TEST_F(NavigationTest, ClosingLinesOfAThreeLevelTree) {
    Files(R"(
-- project.velko --
velko.template
index.source
	p1.source
		p11.source
-- index.source --
<!-- x -->
<p>body</p>
-- p1.source --
<!-- x -->
<p>body</p>
-- p11.source --
<!-- x -->
<p>body</p>
)");
    UseNavigationTemplate();
    Generate();
    // Empty page names give empty link texts.
    EXPECT_THAT(Sitemap("website/index.html"),
                ElementsAre(kSitemapStart, "  <li class=\"velko sitemap sitemaplevel0\">",
                            "    <a class=\"velko sitemap\" href=\"index.html\"></a>",
                            "    <ul class=\"velko sitemap sitemaplevel1\">",
                            "      <li class=\"velko sitemap sitemaplevel1\">",
                            "        <a class=\"velko sitemap\" href=\"p1.html\"></a>",
                            "        <ul class=\"velko sitemap sitemaplevel2\">",
                            "          <li class=\"velko sitemap sitemaplevel2\">",
                            "            <a class=\"velko sitemap\" href=\"p11.html\"></a>",
                            "          </li>", "        </ul>", "      </li>", "    </ul>",
                            "  </li>", kSitemapEnd));
}

// Covers the three places where a hidden page could upset the lists: as a first child (a1),
// between siblings (h), and as a page with children (b), which stays visible.
TEST_F(NavigationTest, HiddenPagesAndSideFilesBetweenSiblings) {
    Files(R"(
-- project.velko --
velko.template
a.source
	a1.source
	a2.source
h.source
side.txt
b.source
	b1.source
-- a.source --
*pagename*=A
<!-- x -->
<p>body</p>
-- a1.source --
*pagename*=A1
*_hidden_*=True
<!-- x -->
<p>body</p>
-- a2.source --
*pagename*=A2
<!-- x -->
<p>body</p>
-- h.source --
*pagename*=H
<!-- x -->
*_HIDDEN_*=true
-- side.txt --
side
-- b.source --
*pagename*=B
*_hidden_*=true
<!-- a page with children is never hidden -->
<p>body</p>
-- b1.source --
*pagename*=B1
<!-- x -->
<p>body</p>
)");
    UseNavigationTemplate();
    const std::vector<std::string> log = Generate();
    // The missing entries are a1 and h. The variable counts in either letter case, with "True" or
    // "true", and also below the comment line, as h has it; b has children and is listed in spite
    // of it.
    EXPECT_THAT(
        Slice(log, "G:     menu, sitemap \u2026", "G:  \u2026 global vars created"),
        ElementsAre("G:     menu, sitemap \u2026", "G:       menu entry a.source added",
                    "G:       menu entry a2.source added", "G:       menu entry b.source added",
                    "G:       menu entry b1.source added", "G:  \u2026 global vars created"));
    // A hidden first child leaves no "</li>" before the second; a hidden page or a side file
    // between two siblings does not stop the "</li>" that closes the first.
    EXPECT_THAT(
        Sitemap("website/a.html"),
        ElementsAre(kSitemapStart, "  <li class=\"velko sitemap sitemaplevel0\">",
                    "    <a class=\"velko sitemap\" href=\"a.html\">A</a>",
                    "    <ul class=\"velko sitemap sitemaplevel1\">",
                    "      <li class=\"velko sitemap sitemaplevel1\">",
                    "        <a class=\"velko sitemap\" href=\"a2.html\">A2</a>", "      </li>",
                    "    </ul>", "  </li><li class=\"velko sitemap sitemaplevel0\">",
                    "    <a class=\"velko sitemap\" href=\"b.html\">B</a>",
                    "    <ul class=\"velko sitemap sitemaplevel1\">",
                    "      <li class=\"velko sitemap sitemaplevel1\">",
                    "        <a class=\"velko sitemap\" href=\"b1.html\">B1</a>", "      </li>",
                    "    </ul>", "  </li>", kSitemapEnd));
    // Hidden pages are still written, and still linked as neighbours.
    EXPECT_TRUE(Exists("website/a1.html"));
    EXPECT_TRUE(Exists("website/h.html"));
    // The menu walk does not move the progress bar for hidden pages.
    // (Positions: the menu walk, the copy-and-div pass and the page loop each pass node 1.)
    EXPECT_EQ(std::count(observer.positions.begin(), observer.positions.end(), 1), 3);
    // Positions count the tree's rows with velko.template as 0, so 2 is a1 and 4 is h. Both are
    // hidden and get only the copy-and-div pass and the page loop, two instead of the three that
    // node 1 gets.
    EXPECT_EQ(std::count(observer.positions.begin(), observer.positions.end(), 2), 2);
    EXPECT_EQ(std::count(observer.positions.begin(), observer.positions.end(), 4), 2);
}

// A side file has no item of its own, so a page below it has no parent item to hang from. The
// lists must still close whatever they opened.
TEST_F(NavigationTest, PagesBelowSideFilesKeepTheListsBalanced) {
    // deep.source is two levels below index.source (its parent is a side file); c1.source's
    // parent is a side file at the level of a page with an open list.
    Files(R"(
-- project.velko --
velko.template
index.source
	section.txt
		deep.source
	other.source
	folder.txt
		c1.source
-- index.source --
*pagename*=Home
<!-- x -->
<p>body</p>
-- deep.source --
*pagename*=Deep
<!-- x -->
<p>body</p>
-- other.source --
*pagename*=Other
<!-- x -->
<p>body</p>
-- c1.source --
*pagename*=C1
<!-- x -->
<p>body</p>
-- section.txt --
s
-- folder.txt --
f
)");
    UseNavigationTemplate();
    Generate();
    // deep opens a level 2 list straight below Home, with no level 1 list around it, and that list
    // closes before other opens level 1. c1 belongs to folder.txt, but other's item is still open
    // at level 1, so c1's list lands inside it.
    EXPECT_THAT(Sitemap("website/index.html"),
                ElementsAre(kSitemapStart, "  <li class=\"velko sitemap sitemaplevel0\">",
                            "    <a class=\"velko sitemap\" href=\"index.html\">Home</a>",
                            "        <ul class=\"velko sitemap sitemaplevel2\">",
                            "          <li class=\"velko sitemap sitemaplevel2\">",
                            "            <a class=\"velko sitemap\" href=\"deep.html\">Deep</a>",
                            "          </li>", "        </ul>",
                            "    <ul class=\"velko sitemap sitemaplevel1\">",
                            "      <li class=\"velko sitemap sitemaplevel1\">",
                            "        <a class=\"velko sitemap\" href=\"other.html\">Other</a>",
                            "        <ul class=\"velko sitemap sitemaplevel2\">",
                            "          <li class=\"velko sitemap sitemaplevel2\">",
                            "            <a class=\"velko sitemap\" href=\"c1.html\">C1</a>",
                            "          </li>", "        </ul>", "      </li>", "    </ul>",
                            "  </li>", kSitemapEnd));
}

// Looks only at whether opening and closing tags are equal in number, over shapes whose exact
// output is not spelled out. In a shape, p is a page, s a side file, h a hidden page, and the tabs
// give the level.
TEST_F(NavigationTest, ListsBalanceForManyTreeShapes) {
    // Trees of pages, side files and hidden leaves in every arrangement of a few shapes.
    const std::vector<std::string> shapes = {
        "p\n\ts\n\t\tp\n\t\t\tp\np\n",
        "s\n\tp\n\t\tp\np\n\ts\n\t\ts\n\t\t\tp\n",
        "p\n\th\n\tp\n\ts\n\t\tp\nh\n",
        "s\n\ts\n\t\tp\n\tp\np\n\tp\n\t\tp\n\t\t\tp\n",
    };
    for (const std::string& shape : shapes) {
        // Prints the shape with a failure, since the assertions below would otherwise show only
        // two numbers.
        SCOPED_TRACE(shape);
        std::string project = "velko.template\n";
        std::string firstPage;
        int n = 0;
        for (const std::string& line : LineList::FromText(shape)) {
            // Each shape line needs a letter after its tabs, because this position is used to read
            // the kind. For a line of two tabs and p it is 2, which is also the level.
            const std::size_t tabs = line.find_first_not_of('\t');
            // Numbers start again for each shape, so files of the shape before are overwritten or
            // left over; only nodes named in the project text are in the tree.
            const std::string name = "n" + std::to_string(n++);
            const char kind = line[tabs];
            project += line.substr(0, tabs) + name + (kind == 's' ? ".txt" : ".source") + "\n";
            if (kind == 's') Write(name + ".txt", "side\n");
            if (kind == 'p') Write(name + ".source", "<!-- x -->\nbody\n");
            // One page is enough to read, as all pages carry the same lists. Each shape therefore
            // needs at least one p, or there would be no page to open.
            if (kind == 'p' && firstPage.empty()) firstPage = "website/" + name + ".html";
            if (kind == 'h') Write(name + ".source", "*_hidden_*=true\n<!-- x -->\nbody\n");
        }
        // Starts from an empty tree so that no node of the previous shape can remain. The project
        // text is parsed directly here and not written to disk.
        tree = PageTree();
        tree.Parse(project);
        UseNavigationTemplate();
        // Runs from an empty menu to one of three levels. The first and last shapes reach level 3,
        // so even the largest value still cuts their menu, while the sitemap goes to the bottom.
        for (int level : {0, 1, 2, 3}) {
            preferences.menuLevel = level;
            Generate();
            for (const std::vector<std::string>& list : {Menu(firstPage), Sitemap(firstPage)}) {
                // An empty list would pass the comparisons below with 0 on both sides, so a list
                // that was not found must fail here.
                ASSERT_FALSE(list.empty());
                // Counts occurrences and not lines, because the closing tag of one item and the
                // opening tag of the next share a line. The pieces leave out the closing bracket
                // of an opening tag, as attributes follow there; "<li" does not match "</li>",
                // which has a slash after the bracket.
                auto count = [&](const std::string& piece) {
                    int total = 0;
                    for (const std::string& line : list) {
                        for (std::size_t at = line.find(piece); at != std::string::npos;
                             at = line.find(piece, at + 1)) {
                            ++total;
                        }
                    }
                    return total;
                };
                EXPECT_EQ(count("<ul"), count("</ul>"));
                EXPECT_EQ(count("<li"), count("</li>"));
            }
        }
    }
}

// Side files stand at each place where a neighbour is looked up, to show that they count as nodes
// but give no name or link.
TEST_F(NavigationTest, NeighbourAndChildVariables) {
    Files(R"(
-- project.velko --
velko.template
index.source
	a.source
	notes.txt
	b.source
side.css
-- velko.template --
<!-- content -->
-- index.source --
*pagename*=Home
<!-- x -->
**parentname**|**parentfile**|**nextname**|**nextfile**|**prevname**|**prevfile**
**nextsiblingname**|**nextsiblingfile**|**prevsiblingname**|**prevsiblingfile**
**child0name**|**child0file**|**child1name**|**child1file**|**child2name**|**child2file**
**childlinks**
**breadcrumbnames**
-- a.source --
*pagename*=A
<!-- x -->
<p>body</p>
-- b.source --
*pagename*=B
<!-- x -->
**parentname**|**parentfile**|**nextname**|**nextfile**|**prevname**|**prevfile**
**nextsiblingname**|**nextsiblingfile**|**prevsiblingname**|**prevsiblingfile**
**childlinks**
**breadcrumbnames**
-- notes.txt --
n
-- side.css --
c
)");
    Generate();
    // The next page of index is its own child a, as next follows tree order, while its next
    // sibling is side.css and gives the placeholders. Children are numbered with the side files
    // included: notes.txt is child 1, so b is child 2.
    EXPECT_THAT(ReadLines("website/index.html"),
                ElementsAre("<!-- content -->", "<!-- x -->",
                            "*no_name*|*no_link*|A|a.html|*no_name*|*no_link*",
                            "*no_name*|*no_link*|*no_name*|*no_link*",
                            "A|a.html|*no_name*|*no_link*|B|b.html",
                            "<ul class=\"velko childlinks\"><li class=\"velko childlink\"><a "
                            "class=\"velko childlink\" href=\"a.html\">A</a></li><li "
                            "class=\"velko childlink\"><a class=\"velko childlink\" "
                            "href=\"notes.html\"></a></li><li class=\"velko childlink\"><a "
                            "class=\"velko childlink\" href=\"b.html\">B</a></li></ul>",
                            "index", ""));
    // The lookup does not skip over side files: b has notes.txt before it and side.css after it,
    // so both directions give placeholders although a is a page further back. A page without
    // children gets "*no_link*" for its child links.
    EXPECT_THAT(ReadLines("website/b.html"),
                ElementsAre("<!-- content -->", "<!-- x -->",
                            "Home|index.html|*no_name*|*no_link*|*no_name*|*no_link*",
                            "*no_name*|*no_link*|*no_name*|*no_link*", "*no_link*", "index/b", ""));
}

TEST_F(NavigationTest, ReferenceVariables) {
    Files(R"(
-- project.velko --
velko.template
index.source
b.source
-- velko.template --
<!-- content -->
-- variables.list --
*velko_ilink*=<a href="%%0%%">%%1%%</a>
-- reference.list --
index.source
B.SOURCE
missing.source
-- index.source --
*pagename*=Home
<!-- x -->
**pageref1**|**nameref1**|**pageref2**|**nameref2**
*velko_ilink*{{**pageref1**#_#**nameref1**}}
-- b.source --
*pagename*=Bee
<!-- x -->
<p>body</p>
)");
    const std::vector<std::string> log = Generate();
    // References are inserted once the global variables exist, as a step of its own after the menu
    // pass.
    EXPECT_THAT(Slice(log, "G:  \u2026 global vars created", "G:   \u2026 done"),
                ElementsAre("G:  \u2026 global vars created",
                            "G:   insert references to global vars \u2026", "G:   \u2026 done"));
    const LineList page = ReadLines("website/index.html");
    // The list counts from 0, so reference 1 is its second line. B.SOURCE finds b.source
    // regardless of case and takes its page name, while the file keeps the spelling of the list. A
    // reference to no node still gives a file name, with an empty page name.
    EXPECT_EQ(page[2], "B.html|Bee|missing.html|");
    // The references are replaced inside the call's arguments, which "#_#" separates: the first
    // becomes %%0%%, "B.html", and the second %%1%%, "Bee".
    EXPECT_EQ(page[3], "<a href=\"B.html\">Bee</a>");
}

}  // namespace
}  // namespace velko::testing
