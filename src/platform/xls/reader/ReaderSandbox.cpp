/*
 * Confines the reader process with a seccomp filter whose default fails every system call with
 * EPERM. The only calls let through are memory management, reading and closing descriptors,
 * signals, clocks, process ids and exiting, writes to standard output and error, and opens without
 * a writing flag. tryForbiddenCalls then attempts each kind of refused call and reports, as one
 * line of words, whether it failed and whether the kernel lists the process as filtered.
 */
#include "platform/xls/reader/ReaderSandbox.h"

#include <seccomp.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

// Any of these in the flags of an open makes it one that may change a file.
constexpr scmp_datum_t WritingOpenFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_TMPFILE;

bool allow(scmp_filter_ctx filter, int call)
{
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
}

// Allows the call only when every argument comparison holds; the condition count given to
// libseccomp comes from the pack, so it always matches.
template <typename... TConditions> bool allowIf(scmp_filter_ctx filter, int call, TConditions... conditions)
{
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, sizeof...(conditions), conditions...) == 0;
}

bool addRules(scmp_filter_ctx filter)
{
    // Memory, reading what is open, ending. Everything else fails with "not permitted".
    for (const int call : {SCMP_SYS(read),          SCMP_SYS(pread64),        SCMP_SYS(readv),
                           SCMP_SYS(lseek),         SCMP_SYS(close),          SCMP_SYS(fstat),
                           SCMP_SYS(newfstatat),    SCMP_SYS(statx),          SCMP_SYS(mmap),
                           SCMP_SYS(munmap),        SCMP_SYS(mremap),         SCMP_SYS(mprotect),
                           SCMP_SYS(brk),           SCMP_SYS(madvise),        SCMP_SYS(futex),
                           SCMP_SYS(rt_sigreturn),  SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction),
                           SCMP_SYS(clock_gettime), SCMP_SYS(getpid),         SCMP_SYS(gettid),
                           SCMP_SYS(exit),          SCMP_SYS(exit_group)})
        if (!allow(filter, call))
            return false;
    // write and writev pass only when their first argument, the descriptor, is 1 or 2; any other
    // descriptor gets EPERM.
    for (const scmp_datum_t fd : {STDOUT_FILENO, STDERR_FILENO})
        if (!allowIf(filter, SCMP_SYS(write), SCMP_A0(SCMP_CMP_EQ, fd)) ||
            !allowIf(filter, SCMP_SYS(writev), SCMP_A0(SCMP_CMP_EQ, fd)))
            return false;
    // The flags are the third argument of openat but the second of open, hence SCMP_A2 and
    // SCMP_A1; masked-equal with 0 passes only opens with none of WritingOpenFlags set, and
    // O_RDONLY is 0.
    return allowIf(filter, SCMP_SYS(openat), SCMP_A2(SCMP_CMP_MASKED_EQ, WritingOpenFlags, 0)) &&
           allowIf(filter, SCMP_SYS(open), SCMP_A1(SCMP_CMP_MASKED_EQ, WritingOpenFlags, 0));
}

const char *outcome(bool refused)
{
    return refused ? "refused" : "allowed";
}

} // namespace

bool dropRights()
{
    // Returning EPERM rather than killing the process lets a refused call show up as an ordinary
    // failure.
    const scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter)
        return false;
    // The context is released whether or not loading succeeded; once loaded, the kernel keeps the
    // filter for the rest of the process.
    const bool loaded = addRules(filter) && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}

std::string tryForbiddenCalls(int spareFd, const char *writePath)
{
    std::string said;
    const auto say = [&said](const char *call, bool refused) {
        said += std::string(call) + ':' + outcome(refused) + ' ';
    };

    const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
    say("socket", socketFd < 0);

    const int written = open(writePath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    say("open-write", written < 0);

    // Were fork let through, the child would exit at once and be reaped.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    if (child > 0)
        waitpid(child, nullptr, 0);
    say("fork", child < 0);

    // clone3 with no arguments fails even where allowed, so only EPERM counts as refused.
    const long cloned = syscall(SYS_clone3, nullptr, 0);
    say("clone3", cloned < 0 && errno == EPERM);

    char *const arguments[] = {const_cast<char *>("/bin/true"), nullptr};
    execv("/bin/true", arguments); // only returns when refused
    say("exec", true);

    say("write-other", write(spareFd, "x", 1) < 0);

    // Reading stays allowed, and the system says the filter is there.
    char status[4096] = {};
    bool filtered = false;
    // The buffer keeps its last byte zero so strstr stops inside it; "Seccomp:\t2" is the kernel's
    // mark of filter mode.
    if (const int fd = open("/proc/self/status", O_RDONLY); fd >= 0) {
        const ssize_t got = read(fd, status, sizeof status - 1);
        filtered = got > 0 && std::strstr(status, "Seccomp:\t2") != nullptr;
        close(fd);
    }
    return said + (filtered ? "filter:on" : "filter:off");
}
