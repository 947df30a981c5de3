#pragma once

// The link attributes of a page as the tokenizer reports them and as gumbo, a full HTML5 parser,
// finds them in its tree, in one form ("href=a.html@LINE") so that the two can be compared. For
// the tokenizer's tests and its fuzz target.

#include <gumbo.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "html_scan.h"

namespace velko::linkcheck::reference {

// "href=x@2": attribute, value and line of one reported attribute.
using Found = std::vector<std::string>;

inline const char* KindName(LinkAttribute kind) {
    switch (kind) {
        case LinkAttribute::Href:
            return "href";
        case LinkAttribute::Src:
            return "src";
        case LinkAttribute::Id:
            return "id";
        case LinkAttribute::Name:
            return "name";
    }
    return "?";
}

// Gathers what the tokenizer reports.
class Collect : public HtmlAttributeSink {
  public:
    explicit Collect(std::string_view page) : page_(page) {}
    void Attribute(LinkAttribute kind, std::string_view value, std::size_t offset) override {
        const int line = 1 + static_cast<int>(std::count(
                                 page_.begin(), page_.begin() + static_cast<long>(offset), '\n'));
        found.push_back(std::string(KindName(kind)) + "=" + std::string(value) + "@" +
                        std::to_string(line));
    }
    Found found;

  private:
    std::string_view page_;
};

inline Found GumboScan(const std::string& page) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    Found found;
    std::vector<const GumboNode*> stack{output->root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            const GumboVector& attributes = node->v.element.attributes;
            for (unsigned i = 0; i < attributes.length; ++i) {
                const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
                const std::string name = attribute->name;
                if (name != "href" && name != "src" && name != "id" && name != "name") continue;
                // gumbo leaves value_start unset for an attribute without a value ("id" or
                // "id=" before ">"), whose original_value it points at the name instead.
                const bool hasValue =
                    attribute->original_value.data != attribute->original_name.data;
                found.push_back(name + "=" + attribute->value + "@" +
                                std::to_string(hasValue ? attribute->value_start.line
                                                        : attribute->name_start.line));
            }
            children = &node->v.element.children;
        } else if (node->type == GUMBO_NODE_DOCUMENT) {
            children = &node->v.document.children;
        }
        if (children) {
            for (unsigned i = 0; i < children->length; ++i) {
                stack.push_back(static_cast<const GumboNode*>(children->data[i]));
            }
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace velko::linkcheck::reference
