/*
 * Checks that a project directory has one lock holder at a time, both between objects of one
 * process and between processes. TryLock refuses when the lock is taken and can report the holder,
 * Lock waits instead, Update changes the published details while the lock stays held, and Unlock
 * frees it. The stored details count only as long as somebody holds the lock.
 */
#include "project_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "file_io.h"
#include "temp_dir.h"

namespace velko {
namespace {

LockHolder Serve(int port) {
    return {"velko-cli serve", static_cast<long>(::getpid()), port};
}

TEST(ProjectLock, ASecondHolderIsRefusedAndToldWhoHoldsTheProject) {
    TempDir dir;
    ProjectLock first;
    ASSERT_TRUE(first.TryLock(dir.Path(), Serve(1313)));
    EXPECT_TRUE(first.Held());
    ProjectLock second;
    LockHolder holder;
    // The refused caller's own details differ from the first holder's, so the text checked below
    // can only describe the first.
    EXPECT_FALSE(second.TryLock(dir.Path(), {"velko-cli generate", 1, 0}, &holder));
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(holder.Describe(),
              "velko-cli serve (process " + std::to_string(::getpid()) + ", port 1313)");
    first.Update(Serve(1314));
    EXPECT_EQ(ProjectLock::ReadHolder(dir.Path()).port, 1314);
    first.Unlock();
    EXPECT_TRUE(second.TryLock(dir.Path(), {"velko-cli generate", ::getpid(), 0}, &holder));
    // Port 0 means no port, and Describe leaves that part out.
    EXPECT_EQ(ProjectLock::ReadHolder(dir.Path()).Describe(),
              "velko-cli generate (process " + std::to_string(::getpid()) + ")");
}

TEST(ProjectLock, AHolderThatDiesReleasesTheLock) {
    TempDir dir;
    // The child sends a byte once it has tried for the lock, so the parent does not race ahead of
    // it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ProjectLock lock;
        lock.TryLock(dir.Path(), {"velko-cli serve", ::getpid(), 8080});
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ProjectLock lock;
    LockHolder holder;
    EXPECT_FALSE(lock.TryLock(dir.Path(), Serve(1), &holder));
    EXPECT_EQ(holder.pid, child);
    EXPECT_EQ(holder.port, 8080);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The dead holder's text stays in the file, but the lock is free and the text is not
    // believed.
    EXPECT_EQ(ProjectLock::ReadHolder(dir.Path()).Describe(), "another process");
    // SIGKILL runs no destructors, so the lock is freed by the end of the process, which waitpid
    // has confirmed by now.
    EXPECT_TRUE(lock.TryLock(dir.Path(), Serve(1)));
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(ProjectLock, LockWaitsForTheHolder) {
    TempDir dir;
    ProjectLock first;
    ASSERT_TRUE(first.TryLock(dir.Path(), Serve(1)));
    // Lock blocks the main thread, so the release has to come from another one.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        first.Unlock();
    });
    const auto start = std::chrono::steady_clock::now();
    ProjectLock second;
    second.Lock(dir.Path(), {"velko-cli generate", ::getpid(), 0});
    EXPECT_TRUE(second.Held());
    // The clock starts after the thread does, so the measured wait may fall a little short of 100
    // ms; 90 leaves room for that.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    // The thread refers to first, so it must finish before first goes out of scope.
    release.join();
}

TEST(ProjectLock, AProjectDirectoryWithoutRoomForTheFileLocksNothing) {
    ProjectLock lock;
    // True here means the caller may go on, not that a lock exists; only Held tells the two apart.
    EXPECT_TRUE(lock.TryLock("/nonexistent/velko/project", Serve(1)));
    EXPECT_FALSE(lock.Held());
}

TEST(ProjectLock, TheLockFileIsNoPage) {
    EXPECT_FALSE(kProjectLockName.ends_with(".source"));
    // Text that does not yield a usable holder, such as one with -4 on its second line, falls back
    // to the general wording.
    EXPECT_EQ(LockHolder::FromText("garbage").Describe(), "another process");
    EXPECT_EQ(LockHolder::FromText("x\n-4\n0\n").Describe(), "another process");
}

}  // namespace
}  // namespace velko
