// libFuzzer target for ReplaceVariables. The input is a variable list, a line "----", and the
// text; the four built-in functions are always in the list. The fast method is also checked
// against the reference method on every input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "call_parts.h"
#include "variables.h"
#include "velko_error.h"

namespace {

// Creates the import directory on the first call and returns the same path for the rest of the
// process, so every input sees the same file.
const std::string& ImportDir() {
    static const std::string dir = [] {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/velko_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern);
        std::string path = made != nullptr ? made : "/tmp";
        velko::LineList{"imported *a*", "**@if**((x|x|y|z))"}.SaveToFile(path + "/a.txt");
        return path;
    }();
    return dir;
}

// What one method produced; lines and files are compared only when neither method failed.
struct Outcome {
    velko::LineList lines;
    velko::FilesRead files;
    bool failed = false;
};

template <typename Method>
Outcome Run(Method method, const velko::VariableView& view, const velko::LineList& lines,
            const velko::ReplaceContext& context) {
    // Works on a copy of the lines, so the second method starts from the same text as the first.
    Outcome outcome{lines, {}};
    try {
        method(view, outcome.lines, context, &outcome.files);
    } catch (const velko::VelkoError&) {
        // Only VelkoError counts as an ordinary failure; another exception escapes and the fuzzer
        // reports it.
        outcome.failed = true;
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find("\n----\n");
    // Without the separator line the variable list is empty and the whole input is text.
    const std::string_view variablesText =
        split == std::string_view::npos ? input.substr(0, 0) : input.substr(0, split);
    // The separator with both its line breaks is 6 bytes long: in "x\n----\ny" it is found at 1
    // and the text starts at 7.
    const std::string_view text = split == std::string_view::npos ? input : input.substr(split + 6);

    velko::NameValueList variables = velko::NameValueList::FromText(variablesText);
    static const velko::NameValueList builtins = [] {
        velko::NameValueList list;
        for (const velko::calls::BuiltinFunction& function : velko::calls::BuiltinFunctions())
            list.push_back(std::string(function.name) + "=");
        return list;
    }();
    const velko::VariableView view{&variables, &builtins};
    velko::LineList lines = velko::LineList::FromText(text);

    velko::ReplaceContext context;
    context.baseDir = ImportDir();
    // Both methods run under the same limits, 65536 bytes and 500 calls.
    context.maxTextBytes = 64 << 10;
    context.maxCalls = 500;

    // Lambdas, not the functions themselves: a function pointer drops their default arguments.
    const Outcome fast =
        Run([](const velko::VariableView& v, velko::LineList& l, const velko::ReplaceContext& c,
               velko::FilesRead* files) { velko::ReplaceVariables(v, l, c, files); },
            view, lines, context);
    const Outcome reference =
        Run([](const velko::VariableView& v, velko::LineList& l, const velko::ReplaceContext& c,
               velko::FilesRead* files) { velko::ReplaceVariablesReference(v, l, c, files); },
            view, lines, context);
    if (fast.failed != reference.failed ||
        (!fast.failed && (fast.lines != reference.lines || fast.files != reference.files))) {
        std::fprintf(stderr, "fast and reference methods differ\n");
        // Aborting makes libFuzzer report the input as a crash and save it.
        std::abort();
    }
    return 0;
}
