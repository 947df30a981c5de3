#include "file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "run_unprivileged.h"
#include "temp_dir.h"
#include "velko_error.h"

namespace velko {
namespace {
std::atomic<int> umaskCalls{0};
}  // namespace
}  // namespace velko

// Counts the process's umask calls: setting the umask to read it back opens a window in which
// files other threads create get no umask at all, so the writer must never call it.
extern "C" mode_t umask(mode_t mask) noexcept {
    ++velko::umaskCalls;
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace velko {
namespace {

// The names in `dir` that are left-over temporary files of WriteFileAtomic.
int TemporaryFilesIn(const std::string& dir) {
    int count = 0;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name).rfind(".velko-tmp", 0) == 0) ++count;
        ::closedir(d);
    }
    return count;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

bool IsOpenDescriptor(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

// The message of the VelkoError that `write` raises, or "" when it raises none.
template <typename Write>
std::string ErrorOf(Write write) {
    try {
        write();
    } catch (const VelkoError& e) {
        return e.what();
    }
    return "";
}

class FileIoTest : public ::testing::Test {
  protected:
    TempDir temp_;
    const std::string dir_ = temp_.Path();
};

// One buffer reads file after file relative to an open directory: a file larger than the
// buffer's first size whole, a smaller one after it without the larger one's tail, an empty one,
// and a missing one raises an error naming it as shown.
TEST_F(FileIoTest, ReadBufferReadsEachFileWholeRelativeToItsDirectory) {
    std::string large(200000, 'x');
    for (std::size_t i = 0; i < large.size(); i += 997) large[i] = static_cast<char>('a' + i % 26);
    WriteFileAtomic(dir_ + "/large.html", large);
    WriteFileAtomic(dir_ + "/small.html", "small");
    WriteFileAtomic(dir_ + "/empty.html", "");
    const UniqueFd dirFd(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(dirFd.IsOpen());
    ReadBuffer reader;
    EXPECT_EQ(reader.Read(dirFd.Get(), "large.html", "site/"), large);
    EXPECT_EQ(reader.Read(dirFd.Get(), "small.html", "site/"), "small");
    EXPECT_EQ(reader.Read(dirFd.Get(), "empty.html", "site/"), "");
    EXPECT_EQ(ErrorOf([&] { reader.Read(dirFd.Get(), "gone.html", "site/"); }),
              "cannot read 'site/gone.html': No such file or directory");
}

TEST_F(FileIoTest, AtomicWriteReplacesTheFileWithANewOne) {
    const std::string path = dir_ + "/page.html";
    EXPECT_EQ(WriteFileAtomic(path, "old"), WriteMode::Atomic);
    const ino_t oldInode = StatOf(path).st_ino;
    EXPECT_EQ(WriteFileAtomic(path, std::string("new\0bytes", 9)), WriteMode::Atomic);
    EXPECT_EQ(ReadFile(path), std::string("new\0bytes", 9));
    EXPECT_NE(StatOf(path).st_ino, oldInode);  // renamed over, not overwritten
    EXPECT_EQ(TemporaryFilesIn(dir_), 0);
}

TEST_F(FileIoTest, PermissionsComeFromTheUmaskOrTheReplacedFileWithoutTouchingTheUmask) {
    struct Case {
        const char* name;
        mode_t umask;
        mode_t existing;  // 0: a new file
        mode_t expected;
    };
    const Case cases[] = {
        {"new file, umask 022", 022, 0, 0644},
        {"new file, umask 077", 077, 0, 0600},
        {"existing 0640 kept", 022, 0640, 0640},
        {"existing 0666 kept under umask 077", 077, 0666, 0666},
        {"existing read-only 0444 kept", 022, 0444, 0444},
    };
    const mode_t saved = ::umask(022);
    for (const Case& c : cases) {
        const std::string path = dir_ + "/" + c.name;
        if (c.existing != 0) {
            WriteFileAtomic(path, "old");
            ASSERT_EQ(::chmod(path.c_str(), c.existing), 0);
        }
        ::umask(c.umask);
        umaskCalls = 0;
        WriteFileAtomic(path, "new");
        EXPECT_EQ(umaskCalls, 0) << c.name;
        EXPECT_EQ(StatOf(path).st_mode & 07777, c.expected) << c.name;
        EXPECT_EQ(ReadFile(path), "new") << c.name;
    }
    ::umask(saved);
}

TEST_F(FileIoTest, TargetOnAnotherFileSystemIsWrittenBesideIt) {
    if (!DirectoryExists("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    const TempDir shmDir("/dev/shm");
    const std::string& shm = shmDir.Path();
    ASSERT_TRUE(DirectoryExists(shm));
    const std::string file = shm + "/page.html", link = dir_ + "/link.html";
    WriteFileAtomic(file, "first");   // new
    WriteFileAtomic(file, "second");  // replaced
    EXPECT_EQ(ReadFile(file), "second");
    // A link on this file system to the file on the other one.
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    WriteFileAtomic(link, "through the link");
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
    EXPECT_EQ(ReadFile(file), "through the link");
    EXPECT_EQ(TemporaryFilesIn(shm), 0);
    EXPECT_EQ(TemporaryFilesIn(dir_), 0);
}

TEST_F(FileIoTest, SymlinkStaysALinkAndItsTargetGetsTheBytes) {
    struct Case {
        const char* name;
        const char* link;        // in dir_
        std::string linkTarget;  // as stored in the link
    };
    const Case cases[] = {
        {"relative", "sub/page.html", "../real/page.html"},
        {"absolute", "abs.html", dir_ + "/real/page.html"},
        {"chain of links", "chain.html", "sub/page.html"},
        {"dangling link creates its target", "dangling.html", "real/later.html"},
    };
    MakeDirectories(dir_ + "/sub");
    MakeDirectories(dir_ + "/real");
    for (const Case& c : cases) {
        const std::string link = dir_ + "/" + c.link;
        ASSERT_EQ(::symlink(c.linkTarget.c_str(), link.c_str()), 0) << c.name;
    }
    WriteFileAtomic(dir_ + "/real/page.html", "old");
    ::chmod((dir_ + "/real/page.html").c_str(), 0640);
    for (const Case& c : cases) {
        const std::string link = dir_ + "/" + c.link;
        const std::string contents = std::string("written through ") + c.name;
        EXPECT_EQ(WriteFileAtomic(link, contents), WriteMode::Atomic) << c.name;
        EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode)) << c.name;
        char stored[4096];
        const ssize_t n = ::readlink(link.c_str(), stored, sizeof stored);
        EXPECT_EQ(std::string(stored, n > 0 ? std::size_t(n) : 0), c.linkTarget) << c.name;
        EXPECT_EQ(ReadFile(link), contents) << c.name;
    }
    EXPECT_EQ(StatOf(dir_ + "/real/page.html").st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(dir_ + "/real/later.html"),
              "written through dangling link creates its target");
    for (const char* d : {"", "/sub", "/real"}) EXPECT_EQ(TemporaryFilesIn(dir_ + d), 0) << d;

    ASSERT_EQ(::symlink("loop.html", (dir_ + "/loop.html").c_str()), 0);
    EXPECT_NE(ErrorOf([&] {
                  WriteFileAtomic(dir_ + "/loop.html", "x");
              }).find("Too many levels of symbolic links"),
              std::string::npos);
}

TEST_F(FileIoTest, FailedRenameRemovesTheTemporaryFileAndNamesTheFile) {
    const std::string path = dir_ + "/folder";
    MakeDirectories(path);
    const std::string message = ErrorOf([&] { WriteFileAtomic(path, "data"); });
    EXPECT_NE(message.find("'" + path + "'"), std::string::npos) << message;
    EXPECT_NE(message.find("Is a directory"), std::string::npos) << message;
    EXPECT_TRUE(DirectoryExists(path));
    EXPECT_EQ(TemporaryFilesIn(dir_), 0);
    EXPECT_EQ(TemporaryFilesIn(path), 0);
}

// A write that fails half way (the file size limit stops it) leaves the old file whole.
TEST_F(FileIoTest, FailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
    const std::string path = dir_ + "/keep.txt";
    WriteFileAtomic(path, "precious");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const struct rlimit small = {4096, saved.rlim_max};
    const auto savedSignal = ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message = ErrorOf([&] { WriteFileAtomic(path, std::string(10000, 'x')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, savedSignal);
    EXPECT_NE(message.find("'" + path + "': File too large"), std::string::npos) << message;
    EXPECT_EQ(ReadFile(path), "precious");
    EXPECT_EQ(TemporaryFilesIn(dir_), 0);
}

// A directory that refuses new files: an existing writable file is overwritten in place, a new
// or read-only file fails with a message naming it, and the old bytes stay.
TEST_F(FileIoTest, ReadOnlyDirectoryFallsBackToWritingTheExistingFileInPlace) {
    struct Case {
        const char* name;
        mode_t fileMode;  // 0: no file yet
        bool written;     // in place; else refused with "Permission denied"
    };
    const Case cases[] = {
        {"writable file", 0666, true},
        {"read-only file", 0444, false},
        {"new file", 0, false},
    };
    for (const Case& c : cases) {
        const std::string locked = dir_ + "/" + c.name, path = locked + "/page.html";
        MakeDirectories(locked);
        if (c.fileMode != 0) {
            WriteFileAtomic(path, "precious old text");
            ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
        }
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
        ::chmod(dir_.c_str(), 0755);  // the unprivileged check has to get in
        const ino_t inode = c.fileMode != 0 ? StatOf(path).st_ino : 0;
        const int status = RunUnprivileged([&] {
            if (c.written) {
                if (WriteFileAtomic(path, "new") != WriteMode::InPlace) return 1;
                return ReadFile(path) == "new" ? 0 : 2;
            }
            const std::string message = ErrorOf([&] { WriteFileAtomic(path, "new"); });
            return message.find("'" + path + "'") != std::string::npos &&
                           message.find("Permission denied") != std::string::npos
                       ? 0
                       : 6;
        });
        EXPECT_EQ(status, 0) << c.name;
        if (c.fileMode != 0) {
            EXPECT_EQ(ReadFile(path), c.written ? "new" : "precious old text") << c.name;
            EXPECT_EQ(StatOf(path).st_ino, inode) << c.name;
            EXPECT_EQ(StatOf(path).st_mode & 07777, c.fileMode) << c.name;
        } else {
            EXPECT_FALSE(FileExists(path)) << c.name;
        }
        EXPECT_EQ(TemporaryFilesIn(locked), 0) << c.name;
    }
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

TEST(UniqueFd, OwnsOneDescriptorUntilReleasedOrClosed) {
    int raw = -1;
    {
        UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        raw = fd.Get();
        ASSERT_TRUE(fd.IsOpen());
        UniqueFd moved(std::move(fd));
        EXPECT_FALSE(fd.IsOpen());
        EXPECT_EQ(moved.Get(), raw);
    }
    EXPECT_FALSE(IsOpenDescriptor(raw));  // closed once by its last owner

    UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    raw = fd.Release();
    EXPECT_FALSE(fd.IsOpen());
    EXPECT_TRUE(IsOpenDescriptor(raw));
    fd.Reset(raw);
    EXPECT_TRUE(fd.Close());
    EXPECT_FALSE(IsOpenDescriptor(raw));
    EXPECT_TRUE(fd.Close());  // nothing left to close

    UniqueFd stale(raw);  // already closed: close() reports it
    EXPECT_FALSE(stale.Close());
    EXPECT_EQ(errno, EBADF);
}

TEST(WriteAll, FailureLeavesTheCallersDescriptorOpenWithErrnoSet) {
    UniqueFd readOnly(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    errno = 0;
    EXPECT_FALSE(WriteAll(readOnly.Get(), "data"));
    EXPECT_EQ(errno, EBADF);
    EXPECT_TRUE(IsOpenDescriptor(readOnly.Get()));
    EXPECT_TRUE(WriteAll(readOnly.Get(), ""));  // nothing to write
}

// A blocking pipe write interrupted by a signal handler without SA_RESTART returns early (a
// partial count or EINTR); every byte must still arrive, in order.
TEST(WriteAll, SurvivesInterruptedAndPartialWrites) {
    struct sigaction action {
    }, saved{};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &saved), 0);
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    UniqueFd readEnd(pipeFds[0]), writeEnd(pipeFds[1]);

    std::string data(4 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + i / 4096);
    std::atomic<bool> done{false};
    bool written = false;
    std::thread writer([&] {
        written = WriteAll(writeEnd.Get(), data);
        done = true;
        writeEnd.Close();  // the reader sees the end even when bytes are missing
    });
    std::string received;
    char buffer[4096];
    while (received.size() < data.size()) {
        if (!done) ::pthread_kill(writer.native_handle(), SIGUSR1);
        const ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        received.append(buffer, std::size_t(n));
    }
    writer.join();
    ::sigaction(SIGUSR1, &saved, nullptr);
    EXPECT_TRUE(written);
    EXPECT_TRUE(received == data);
}

}  // namespace
}  // namespace velko
