// libFuzzer target for ConvertMarkDown. The input is split into lines at LF only, so lines may
// keep CR and other control characters. An input starting with the byte 0x01 takes its first
// line as the base class, to exercise class names that hold markup characters.
// Every line short enough is also run through the one-sweep span pass and the literal
// rendering of the span rules, which must agree.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../tests/span_reference.h"
#include "conversion_state.h"
#include "convert_markdown.h"
#include "line_list.h"

namespace {

void CheckSpanPass(const std::string& line) {
    if (line.size() > 256) return;
    velko::markdown::ConversionState state;
    state.baseClass = "velko_md";
    state.line = line;
    velko::markdown::SpanPass(state);
    bool referenceOpen = false;
    const std::string reference =
        velko::markdown::ReferenceSpanPass(line, "velko_md", referenceOpen);
    if (reference != state.line) __builtin_trap();
    if ((line.find("<.") != std::string::npos) && referenceOpen != state.spanOpen) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string classBase = "velko_md";
    if (!text.empty() && text[0] == '\x01') {
        const std::size_t end = text.find('\n');
        classBase =
            std::string(text.substr(1, end == std::string_view::npos ? text.npos : end - 1));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    velko::LineList lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& line : lines) CheckSpanPass(line);
    velko::ConvertMarkDown(lines, "fuzz.source", classBase);
    return 0;
}
