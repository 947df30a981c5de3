#pragma once

// Which build of Velko this is: the version and a hash of the sources that decide what a
// generated page holds, made when the program is built (identity/CMakeLists.txt). Two builds
// from different sources have different identities; the generator takes it as
// GenerationInput::program, so the kept state of another build is never trusted.

namespace velko {

// E.g. "0.1.0+5c1f0a3b9d2e4f61".
const char* BuildIdentity();

}  // namespace velko
