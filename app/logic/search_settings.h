#pragma once

#include <string>

#include "views.h"

namespace velko {

// What the Find dialog holds between uses: its text and options. At first it searches downwards
// (`options.forward`) from the caret.
struct FindSettings {
    std::string text;
    SearchOptions options;
};

// What the Replace dialog holds between uses. At first it searches downwards and replaces all
// matches; its "&Replace" button clears `replaceAll`, "Replace &all" sets it, and the replace
// list runs with whatever it holds.
struct ReplaceSettings {
    std::string findText;
    std::string replaceText;
    SearchOptions options;
    bool replaceAll = true;
};

}  // namespace velko
