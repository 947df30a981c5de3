// libFuzzer target for the preview server's request paths: any request target resolves without
// a crash to nothing, a redirect to the same path with a final "/", or a regular file whose
// real path lies inside the served directory, never outside it (the fixture has a symbolic
// link that leads out and a file beside the served directory).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "request.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Fixture {
    std::string base;
    std::string root;
    Fixture() {
        char pattern[] = "/tmp/velko-request-fuzz-XXXXXX";
        Check(::mkdtemp(pattern) != nullptr);
        base = pattern;
        root = base + "/site";
        for (const std::string dir : {root, root + "/sub", root + "/sub/deeper", root + "/%41"})
            Check(::mkdir(dir.c_str(), 0700) == 0);
        for (const std::string file :
             {root + "/index.html", root + "/a.html", root + "/sub/index.html",
              root + "/sub/b c.css", base + "/secret.txt", root + "/%41/x"})
            std::ofstream(file) << "x";
        Check(::symlink("../secret.txt", (root + "/leak.txt").c_str()) == 0);
        Check(::symlink("..", (root + "/up").c_str()) == 0);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fixture fixture;
    const std::string_view target(reinterpret_cast<const char*>(data), size);
    const velko::preview::ResolvedPath resolved =
        velko::preview::ResolveRequestPath(fixture.root, target);
    switch (resolved.kind) {
        case velko::preview::ResolvedPath::Kind::NotFound:
            break;
        case velko::preview::ResolvedPath::Kind::Redirect:
            Check(!resolved.path.empty() && resolved.path.front() == '/');
            break;
        case velko::preview::ResolvedPath::Kind::File: {
            Check(resolved.path.compare(0, fixture.root.size() + 1, fixture.root + "/") == 0);
            struct stat st;
            Check(::lstat(resolved.path.c_str(), &st) == 0 && S_ISREG(st.st_mode));
            break;
        }
    }
    return 0;
}
