#include "file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "run_unprivileged.h"
#include "temp_dir.h"
#include "velko_error.h"

namespace velko {
namespace {

class FileIoTest : public ::testing::Test {
  protected:
    TempDir temp_;
    const std::string dir_ = temp_.Path();
};

TEST_F(FileIoTest, AtomicWriteReplacesTheFileAndKeepsItsPermissions) {
    const std::string path = dir_ + "/page.html";
    WriteFileAtomic(path, "old");
    ::chmod(path.c_str(), 0640);
    WriteFileAtomic(path, std::string("new\0bytes", 9));
    EXPECT_EQ(ReadFile(path), std::string("new\0bytes", 9));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FileIoTest, FailedWriteLeavesTheOldFileWholeAndNamesIt) {
    const std::string path = dir_ + "/keep.txt";
    WriteFileAtomic(path, "precious");
    ::chmod(dir_.c_str(), 0555);
    ::chmod(path.c_str(), 0666);
    const int status = RunUnprivileged([&] {
        try {
            WriteFileAtomic(path, "replacement");
            return 1;  // a write into a read-only directory must fail
        } catch (const VelkoError& e) {
            const std::string message = e.what();
            return message.find(path) != std::string::npos &&
                           message.find("Permission denied") != std::string::npos
                       ? 0
                       : 2;
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(path), "precious");
}

TEST_F(FileIoTest, FailedWriteIntoAMissingDirectoryRaises) {
    EXPECT_THROW(WriteFileAtomic(dir_ + "/no/such/dir/x", "x"), VelkoError);
    EXPECT_THROW(ReadFile(dir_ + "/missing"), VelkoError);
}

TEST_F(FileIoTest, MakeDirectoriesCreatesEveryLevelAndTimesAreWholeSeconds) {
    const std::string deep = dir_ + "/a/b/c";
    MakeDirectories(deep);
    EXPECT_TRUE(DirectoryExists(deep));
    MakeDirectories(deep);  // existing: nothing to do
    WriteFileAtomic(deep + "/f", "x");
    SetFileModTime(deep + "/f", 1700000000);
    EXPECT_EQ(FileModTime(deep + "/f"), 1700000000);
    EXPECT_THROW(MakeDirectories(deep + "/f/g"), VelkoError);
}

}  // namespace
}  // namespace velko
