#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace velko {

// A fresh directory under `parent`, removed with everything in it at the end of the test.
class TempDir {
  public:
    explicit TempDir(const std::string& parent = "/tmp") {
        std::string tmpl = parent + "/velko-ws-XXXXXX";
        path_ = ::mkdtemp(tmpl.data()) != nullptr ? tmpl : parent + "/velko-ws-failed";
    }
    ~TempDir() {
        // Directories a test made read-only get their write right back first.
        if (std::system(
                ("chmod -R u+w '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'").c_str()) !=
            0) {
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace velko
