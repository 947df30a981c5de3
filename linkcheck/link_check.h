#pragma once

// The link check of a generated site: every href and src of every page (".html" or ".htm") in
// the output directory must name a file of the output directory, and every "#fragment" must name
// an id or name in its target page. External addresses (with a scheme such as "https:" or
// "mailto:", or starting with "//") are counted and, when asked for, listed, but never fetched.

#include <string>
#include <vector>

namespace velko::linkcheck {

struct LinkCheckOptions {
    bool listExternal = false;  // report every external address as well
};

struct LinkCheckResult {
    // The report, one line each (no line break), ordered by page and line:
    //   page.html:LINE: broken link "x" (no such file)
    //   page.html:LINE: broken link "x#y" (no such anchor)
    //   page.html:LINE: broken link "../x" (outside the output directory)
    //   page.html:LINE: external link "https://..."   (with listExternal)
    // The page is named relative to the output directory.
    std::vector<std::string> lines;
    int pages = 0;
    long internalLinks = 0;
    long externalLinks = 0;
    long broken = 0;
};

// Checks the site in `outputDir` (an existing directory; with or without a final "/"). Raises
// VelkoError when the directory or a page cannot be read.
LinkCheckResult CheckSiteLinks(const std::string& outputDir, const LinkCheckOptions& options);

// The closing line: "N pages, M internal links, E external links (not fetched), B broken".
std::string LinkCheckSummary(const LinkCheckResult& result);

}  // namespace velko::linkcheck
