// The steps for one page: its header variables, the generated page variables, substitution,
// the Markdown conversion with its cache, the template and the output file.

#include <string>

#include "convert_markdown.h"
#include "file_io.h"
#include "generation.h"
#include "velko_error.h"

namespace velko::gen {

namespace {

class ForwardMarkdownLog : public MarkdownLog {
public:
    explicit ForwardMarkdownLog(Generation& g) : g_(g) {}
    void Log(const std::string& text) override { g_.Log(text); }

private:
    Generation& g_;
};

// Moves the page header (the lines before the first line that contains "<!--") from `source`
// into `variables`. That line must exist and must not be the last one: the Markdown flag is
// read from the line after it.
void TakeHeader(const std::string& file, LineList& source, NameValueList& variables) {
    std::size_t first = 0;
    while (first < source.size() && source[first].find("<!--") == std::string::npos) ++first;
    if (first == source.size()) {
        throw VelkoError("the page source '" + file +
                         "' has no line containing \"<!--\"; a page needs a comment line such as "
                         "\"<!-- Insert variables before and sourcecode behind -->\" after its "
                         "header and the page body after that line");
    }
    if (first + 1 == source.size()) {
        throw VelkoError("the page source '" + file +
                         "' ends with its first \"<!--\" line; the page body (or the line "
                         "\"<!-- MarkDown -->\") must follow it");
    }
    variables.assign(std::make_move_iterator(source.begin()),
                     std::make_move_iterator(source.begin() + static_cast<long>(first)));
    source.erase(source.begin(), source.begin() + static_cast<long>(first));
}

void AppendVariable(NameValueList& list, std::string_view name, std::string_view value) {
    std::string line(name);
    line += '=';
    line += value;
    list.push_back(std::move(line));
}

// Steps 22 to 24: the generated page variables, in their fixed order.
void AddPageVariables(const Generation& g, int index, std::time_t sourceTime,
                      NameValueList& variables) {
    const SiteNode& node = g.nodes[index];
    AddBreadcrumb(g, index, variables);
    const std::string_view extension = FileExtension(node.text);
    AppendVariable(variables, "**filename**", WithoutExtension(node.text));
    AppendVariable(variables, "**fileext**", extension);
    AppendVariable(variables, "**filenameext**", HtmlName(node.text));
    AppendVariable(variables, "**pagename**", g.pageNames.Lookup(node.text));
    const double fileDay = DayNumberFromTime(sourceTime);
    AppendVariable(variables, "**filedate**", FormatDateTime("c", fileDay, g.input.format));
    AppendVariable(variables, "**filedate_uf**", FormatDayNumber(fileDay, g.input.format));
    AddNeighbourAndChildVariables(g, index, variables);
}

// Inserts the body as one block right after the first line that is "<!-- content -->" (whole
// line, case ignored), or before the first line when there is none, and writes the page.
void WritePage(Generation& g, const SiteNode& node, LineList& page, const LineList& body) {
    const long marker = page.IndexOf("<!-- content -->");
    page.insert(page.begin() + (marker + 1), body.Text());
    const std::string outputName = HtmlName(node.text);
    g.Log("G:       | save as " + g.out + outputName);
    WriteGeneratedFile(g.OutputFile(outputName), page.Text());
}

}  // namespace

void GeneratePage(Generation& g, int index) {
    const SiteNode& node = g.nodes[index];
    try {
        CheckStaysInsideOutput(node.text, "its page");
        const std::string file = g.ProjectFile(node.text);

        g.Log("G:     " + node.text);
        g.Log("G:       | copy local vars");
        NameValueList variables;
        LineList source = LineList::FromText(g.pageSources[index]);
        std::string().swap(g.pageSources[index]);
        TakeHeader(file, source, variables);
        const bool markdown = source[1].find("<!-- MarkDown -->") != std::string::npos;

        g.Log("G:       | generate local vars");
        const std::time_t sourceTime = FileModTime(file);
        AddPageVariables(g, index, sourceTime, variables);

        g.Log("G:       | add global vars");
        const VariableView view{&variables, &g.globals};

        g.Log("G:       | replace vars in source");
        ReplaceVariables(view, source, g.replaceContext);

        if (markdown) {
            g.Log("G:       | source is markdown");
            const std::string cache = file + "_cached";
            if (FileExists(cache) && FileModTime(cache) == sourceTime) {
                source.LoadFromFile(cache);
                g.Log("G:       | cached markdown ");
            } else {
                ForwardMarkdownLog markdownLog(g);
                ConvertMarkDown(source, node.text, g.prefs.cssVelkoMd, &markdownLog);
                WriteGeneratedFile(cache, source.Text());
                SetFileModTime(cache, sourceTime);
                g.Log("G:       | markdown cached");
            }
        }

        LineList page = g.templateLines;
        g.Log("G:       | replace vars in template");
        ReplaceVariables(view, page, g.replaceContext);
        g.Log("G:       | insert in template");
        WritePage(g, node, page, source);
    } catch (const std::exception& error) {
        RethrowForNode(node.text, error);
    }
}

}  // namespace velko::gen
