// Starting programs without a shell: splitting the command line, finding the executable, and a
// double fork that hands the program to the system so nothing has to reap it.

#include "start_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "file_io.h"

namespace velko {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsRunnableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Between fork and exec only async-signal-safe calls: the error goes back through the pipe.
[[noreturn]] void ReportAndExit(int pipeFd, int error) {
    const ssize_t written = write(pipeFd, &error, sizeof error);
    (void)written;
    _exit(127);
}

void WaitForChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// How a spawned program relates to this process.
enum class SpawnMode {
    Detached,  // started from a short-lived intermediate process, so it belongs to init
    Wait,      // a child that is waited for before Spawn returns
    Child,     // a child that the caller reaps later (ChildEnded)
};

// Runs `words` (the executable's name first). The process id of the program (Child), 0 for a
// detached or waited-for program that ran, -1 when it could not start. Whether the exec
// succeeded the closed-on-exec pipe tells: it reaches end of file without a report.
pid_t Spawn(std::vector<std::string> words, const std::string& workingDir, SpawnMode mode,
            bool discardOutput) {
    if (words.empty()) return -1;
    const std::string path = FindProgram(words[0], workingDir);
    if (path.empty()) return -1;

    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    UniqueFd reportRead(ends[0]);
    UniqueFd reportWrite(ends[1]);
    UniqueFd nullFd(discardOutput ? open("/dev/null", O_RDWR | O_CLOEXEC) : -1);

    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The child leaves through exec or _exit: no destructor runs here.
        close(reportRead.Get());
        const int report = reportWrite.Get();
        if (mode == SpawnMode::Detached) {
            const pid_t grandchild = fork();
            if (grandchild < 0) ReportAndExit(report, errno);
            if (grandchild > 0) _exit(0);
            setsid();  // not ended by a hangup or Ctrl+C meant for the workbench's terminal
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        if (nullFd.IsOpen()) {
            dup2(nullFd.Get(), STDIN_FILENO);
            dup2(nullFd.Get(), STDOUT_FILENO);
            dup2(nullFd.Get(), STDERR_FILENO);
        }
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) ReportAndExit(report, errno);
        execv(path.c_str(), argv.data());
        ReportAndExit(report, errno);
    }

    reportWrite.Reset();  // the read below ends when the child's copy closes at exec or exit
    nullFd.Reset();
    int error = 0;
    ssize_t got = 0;
    do {
        got = read(reportRead.Get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    reportRead.Reset();
    if (mode == SpawnMode::Child && got == 0) return pid;
    WaitForChild(pid);  // the intermediate process, the program when waiting, or a failed child
    return got == 0 ? 0 : -1;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        while (i < n && IsSpace(line[i])) ++i;
        if (i >= n) break;
        std::string word;
        int stretches = 0;
        bool plainCharacters = false;
        bool closed = true;
        while (i < n && !IsSpace(line[i])) {
            const char c = line[i];
            if (c == '"' || c == '\'') {
                const std::size_t close = line.find(c, i + 1);
                const std::size_t end = close == std::string_view::npos ? n : close + 1;
                closed = close != std::string_view::npos;
                word.append(line.substr(i, end - i));
                ++stretches;
                i = end;
            } else {
                word += c;
                plainCharacters = true;
                ++i;
            }
        }
        if (stretches == 1 && !plainCharacters && closed) word = word.substr(1, word.size() - 2);
        words.push_back(std::move(word));
    }
    return words;
}

std::string FindExecutable(const std::string& name, const std::string& workingDir,
                           std::string_view searchPath) {
    if (name.empty()) return "";
    if (name.find('/') != std::string::npos) {
        const std::string path =
            name.front() == '/' || workingDir.empty() ? name : workingDir + "/" + name;
        return IsRunnableFile(path) ? path : "";
    }
    std::size_t from = 0;
    while (from <= searchPath.size()) {
        std::size_t to = searchPath.find(':', from);
        if (to == std::string_view::npos) to = searchPath.size();
        const std::string_view dir = searchPath.substr(from, to - from);
        if (!dir.empty() && dir.front() == '/') {
            std::string path(dir);
            if (path.back() != '/') path += '/';
            path += name;
            if (IsRunnableFile(path)) return path;
        }
        from = to + 1;
    }
    return "";
}

std::string FindProgram(const std::string& name, const std::string& workingDir) {
    const char* searchPath = std::getenv("PATH");
    return FindExecutable(name, workingDir,
                          searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin");
}

bool StartProgram(const std::string& program, const std::string& arguments,
                  const std::string& workingDir, bool wait) {
    return StartProgramWords(SplitCommandLine(program + " " + arguments), workingDir, wait);
}

bool StartProgramWords(std::vector<std::string> words, const std::string& workingDir, bool wait) {
    return Spawn(std::move(words), workingDir, wait ? SpawnMode::Wait : SpawnMode::Detached,
                 false) >= 0;
}

namespace {

std::vector<std::string> WordsWithArgument(const std::string& program,
                                           const std::string& argument) {
    std::vector<std::string> words = SplitCommandLine(program);
    if (!words.empty()) words.push_back(argument);
    return words;
}

}  // namespace

bool StartProgramQuietly(const std::string& program, const std::string& argument,
                         const std::string& workingDir) {
    return Spawn(WordsWithArgument(program, argument), workingDir, SpawnMode::Detached, true) >= 0;
}

void RunAndWait(const std::string& program, const std::string& argument,
                const std::string& workingDir) {
    Spawn(WordsWithArgument(program, argument), workingDir, SpawnMode::Wait, true);
}

int StartChildQuietly(const std::string& program, const std::string& argument,
                      const std::string& workingDir) {
    return Spawn(WordsWithArgument(program, argument), workingDir, SpawnMode::Child, true);
}

bool ChildEnded(int pid) {
    if (pid <= 0) return true;
    int status = 0;
    pid_t got = 0;
    do {
        got = waitpid(pid, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    // 0: still running; the pid: ended and reaped; -1: no such child (reaped already).
    return got != 0;
}

}  // namespace velko
