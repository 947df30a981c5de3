// Navigation derived from the page tree: the menu and sitemap of the whole site, the breadcrumb,
// neighbour and child variables of one page, and the numbered page references.

#include <string>
#include <vector>

#include "generation.h"

namespace velko::gen {

namespace {

std::string Indent(int level) {
    return std::string(static_cast<std::size_t>(level) * 4, ' ');
}

void AppendVariable(NameValueList& list, std::string_view name, std::string_view value) {
    std::string line;
    line.reserve(name.size() + 1 + value.size());
    line += name;
    line += '=';
    line += value;
    list.push_back(std::move(line));
}

// The menu and sitemap walk.
//
// Each listed page is one "<li>" item that stays open until the next entry of the same list
// closes it (the "</li>" prefix), until the walk climbs above it, or until the end. The walk
// keeps a stack of the nested lists it opened; every list remembers its level and whether it
// already holds an item:
//  1. lists deeper than the entry's level L are closed, innermost first, each with the indent
//     of the level it was opened for ("  </li>", then "</ul>");
//  2. when the innermost open list is above L, one list is opened for L (a page whose parent
//     node is not a page may skip levels; it still gets exactly one list, which is closed
//     exactly once, so the lists always balance);
//  3. the entry carries the "</li>" prefix when its list already holds an item.
// When every parent of a page is a page, step 3 gives the prefix exactly when an earlier
// sibling got an entry. The menu shows only levels below menu_level; the sitemap all levels.
class MenuWalk {
  public:
    MenuWalk(const PreferenceValues& prefs, const SiteModel& site) : site_(site), p_(prefs) {
        result_.menu.push_back("<ul class=\"" + p_.cssVelko + "_" + p_.cssMenu + " " + p_.cssVelko +
                               " " + p_.cssMenu + " " + p_.cssMnLevel + "0\" id=\"" + p_.cssVelko +
                               "_menu\">");
        result_.sitemap.push_back("<ul class=\"" + p_.cssVelko + "_" + p_.cssSitemap + " " +
                                  p_.cssVelko + " " + p_.cssSitemap + " " + p_.cssSmLevel +
                                  "0\" id=\"" + p_.cssVelko + "_sitemap\">");
        open_.push_back({0, false});
    }

    void AddEntry(const SiteNode& node) {
        const int level = node.level;
        while (open_.back().level > level) CloseInnermost();
        if (open_.back().level < level) Open(level);
        const std::string prefix = open_.back().hasItem ? "</li>" : "";
        open_.back().hasItem = true;

        const std::string htmlName = PageOutputName(node.text);
        const std::string& pageName = site_.pageNames.Lookup(node.text);
        const std::string levelText = std::to_string(level);
        if (InMenu(level)) {
            result_.menu.push_back(Indent(level) + "  " + prefix + "<li class=\"" + p_.cssVelko +
                                   " " + p_.cssMenu + " " + p_.cssMnLevel + levelText +
                                   "\" id=\"menu_" + std::string(WithoutExtension(node.text)) +
                                   "\">");
            result_.menu.push_back(Indent(level + 1) + "<a class=\"" + p_.cssVelko + " " +
                                   p_.cssMenu + "\" href=\"" + htmlName + "\">" + pageName +
                                   "</a>");
        }
        result_.sitemap.push_back(Indent(level) + "  " + prefix + "<li class=\"" + p_.cssVelko +
                                  " " + p_.cssSitemap + " " + p_.cssSmLevel + levelText + "\">");
        result_.sitemap.push_back(Indent(level + 1) + "<a class=\"" + p_.cssVelko + " " +
                                  p_.cssSitemap + "\" href=\"" + htmlName + "\">" + pageName +
                                  "</a>");
    }

    MenuAndSitemap Finish() {
        while (open_.size() > 1) CloseInnermost();
        const bool rootHasEntry = open_.front().hasItem;
        if (rootHasEntry && InMenu(0)) result_.menu.push_back("  </li>");
        result_.menu.push_back("</ul> <!-- menu level0 -->");
        if (rootHasEntry) result_.sitemap.push_back("  </li>");
        result_.sitemap.push_back("</ul> <!-- sitemap level0 -->");
        return std::move(result_);
    }

  private:
    struct OpenList {
        int level;
        bool hasItem;
    };

    bool InMenu(int level) const { return level < p_.menuLevel; }

    void Open(int level) {
        const std::string levelText = std::to_string(level);
        if (InMenu(level)) {
            result_.menu.push_back(Indent(level) + "<ul class=\"" + p_.cssVelko + " " + p_.cssMenu +
                                   " " + p_.cssMnLevel + levelText + "\">");
        }
        result_.sitemap.push_back(Indent(level) + "<ul class=\"" + p_.cssVelko + " " +
                                  p_.cssSitemap + " " + p_.cssSmLevel + levelText + "\">");
        open_.push_back({level, false});
    }

    void CloseInnermost() {
        const int level = open_.back().level;
        open_.pop_back();
        if (InMenu(level)) {
            result_.menu.push_back(Indent(level) + "  </li>");
            result_.menu.push_back(Indent(level) + "</ul>");
        }
        result_.sitemap.push_back(Indent(level) + "  </li>");
        result_.sitemap.push_back(Indent(level) + "</ul>");
    }

    const SiteModel& site_;
    const PreferenceValues& p_;
    std::vector<OpenList> open_;
    MenuAndSitemap result_;
};

// Appends "**X name**" and "**X file**" for a neighbour or child: its page name and link when
// its text has the ".source" extension (the file is not checked), else the user's markers.
void AddPageReference(const SiteModel& site, int node, std::string_view x,
                      NameValueList& variables) {
    std::string name = "*no_name*";
    std::string link = "*no_link*";
    if (node >= 0 && FileExtension(site.nodes[node].text) == ".source") {
        name = site.pageNames.Lookup(site.nodes[node].text);
        link = PageOutputName(site.nodes[node].text);
    }
    AppendVariable(variables, "**" + std::string(x) + "name**", name);
    AppendVariable(variables, "**" + std::string(x) + "file**", link);
}

}  // namespace

MenuAndSitemap BuildMenuAndSitemap(Generation& g) {
    MenuWalk walk(g.context.prefs, g.site);
    for (std::size_t i = 0; i < g.site.nodes.size(); ++i) {
        SiteNode& node = g.site.nodes[i];
        if (node.hidden) {  // a hidden page gets no entry and does not move the progress bar
            node.hidden = false;
            continue;
        }
        g.Step(static_cast<int>(i));
        if (!node.isPage) continue;
        walk.AddEntry(node);
        g.Log("G:       menu entry " + node.text + " added");
    }
    return walk.Finish();
}

void AddReferenceVariables(SiteModel& site, const LineList& references) {
    for (std::size_t i = 0; i < references.size(); ++i) {
        const std::string number = std::to_string(i);
        AppendVariable(site.globals, "**pageref" + number + "**", PageOutputName(references[i]));
        AppendVariable(site.globals, "**nameref" + number + "**",
                       site.pageNames.Lookup(references[i]));
    }
}

// The page's node and its ancestors, from the root down, each as its text with every ".source"
// removed: joined with "/" they are "**breadcrumbnames**", and each is one crumb. A crumb is a
// node, not a piece between two "/": the text "docs/guide.source" is one crumb linking
// "docs/guide.html", as the menu does.
void AddBreadcrumb(const PreferenceValues& p, const SiteModel& site, int node,
                   NameValueList& variables) {
    std::vector<int> chain;
    for (int n = node; n >= 0; n = site.nodes[n].parent) chain.push_back(n);
    static constexpr std::string_view kSource = ".source";
    std::vector<std::string> elements;
    elements.reserve(chain.size());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const std::string& text = site.nodes[*it].text;
        std::string element;
        element.reserve(text.size());
        for (std::size_t pos = 0; pos < text.size();) {
            if (text.compare(pos, kSource.size(), kSource) == 0) {
                pos += kSource.size();
            } else {
                element += text[pos++];
            }
        }
        elements.push_back(std::move(element));
    }
    std::string path;
    for (std::size_t k = 0; k < elements.size(); ++k) {
        if (k > 0) path += '/';
        path += elements[k];
    }
    AppendVariable(variables, "**breadcrumbnames**", path);

    std::string text = "<span class=\"" + p.cssVelko + "_" + p.cssBreadcrumb + " " + p.cssVelko +
                       " " + p.cssBreadcrumb + "\">";
    for (std::size_t k = 0; k < elements.size(); ++k) {
        const std::string& element = elements[k];
        text += "<a class=\"" + p.cssVelko + " " + p.cssBreadcrumb + "\" href=\"";
        text += element;
        text += ".html\">";
        text += site.pageNames.Lookup(element + ".source");
        text += "</a>";
        if (k + 1 < elements.size()) {
            text += "<span class=\"" + p.cssVelko + " " + p.cssBreadcrumb + " " + p.cssBcLevel +
                    std::to_string(k + 1) + "\">*bullet*";
        }
    }
    for (std::size_t k = 0; k < elements.size(); ++k) text += "</span>";
    AppendVariable(variables, "**breadcrumb**", text);
}

void AddNeighbourAndChildVariables(const PreferenceValues& prefs, const SiteModel& site, int node,
                                   NameValueList& variables) {
    const SiteNode& self = site.nodes[node];
    const int count = static_cast<int>(site.nodes.size());
    AddPageReference(site, self.parent, "parent", variables);
    AddPageReference(site, node + 1 < count ? node + 1 : -1, "next", variables);
    AddPageReference(site, node - 1, "prev", variables);
    AddPageReference(site, self.nextSibling, "nextsibling", variables);
    AddPageReference(site, self.prevSibling, "prevsibling", variables);

    if (self.firstChild < 0) {
        AppendVariable(variables, "**childlinks**", "*no_link*");
        return;
    }
    const std::string& v = prefs.cssVelko;
    std::string links = "<ul class=\"" + v + " childlinks\">";
    int k = 0;
    for (int child = self.firstChild; child >= 0; child = site.nodes[child].nextSibling, ++k) {
        const std::string& text = site.nodes[child].text;
        AddPageReference(site, child, "child" + std::to_string(k), variables);
        links += "<li class=\"" + v + " childlink\"><a class=\"" + v + " childlink\" href=\"" +
                 PageOutputName(text) + "\">" + site.pageNames.Lookup(text) + "</a></li>";
    }
    links += "</ul>";
    AppendVariable(variables, "**childlinks**", links);
}

std::uint64_t NavigationHash(const PreferenceValues& p, const SiteModel& site,
                             const IncrementalState& incremental) {
    Hasher h;
    for (const std::string* name :
         {&p.cssVelko, &p.cssVelkoMd, &p.cssMenu, &p.cssBmenu, &p.cssSitemap, &p.cssBreadcrumb,
          &p.cssMnLevel, &p.cssBmLevel, &p.cssSmLevel, &p.cssBcLevel})
        h.Add(*name);
    h.Add(static_cast<std::uint64_t>(p.menuLevel));
    h.Add(site.nodes.size());
    for (std::size_t i = 0; i < site.nodes.size(); ++i) {
        const SiteNode& node = site.nodes[i];
        h.Add(node.text).Add(static_cast<std::uint64_t>(node.level));
        for (const int link : {node.parent, node.firstChild, node.nextSibling, node.prevSibling})
            h.Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(link)));
        h.Add(std::uint64_t{node.isPage} << 1 | std::uint64_t{node.hidden});
        // The page names come from the pages in tree order: that sequence decides every lookup.
        if (node.isPage) h.Add(incremental.records[i].pageName);
    }
    return h.Value();
}

}  // namespace velko::gen
