// Linked into every executable of a ThreadSanitizer build, and only there.
//
// QProcess (Qt 6.4) starts a child with glibc's clone() and CLONE_VM |
// CLONE_VFORK: until its exec the child runs in our memory, on the stack and
// thread state of the thread that started it. The sanitizer does not know
// about clone(), so what the child does before exec through the functions it
// intercepts (closing descriptors, resetting every signal handler to the
// default) lands in the parent's own sanitizer state: the parent's signal
// handlers read as SIG_DFL afterwards, so SIGTERM and SIGINT are dropped, and
// the starting thread's history is damaged, so ordering it did establish is
// lost and reported as races.
//
// Here such a clone becomes a fork() the sanitizer intercepts and handles,
// and the descriptor CLONE_PIDFD asks for is opened on the child after it.
// The child runs the same function and reports a failed exec through Qt's
// pipe as it does after a vfork. Other clones (threads) go to glibc.

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);

    const int vforkLike = CLONE_VM | CLONE_VFORK;
    if ((flags & vforkLike) == vforkLike && !(flags & CLONE_THREAD)) {
        int pidfd = -1;
        const pid_t pid = fork();
        if (pid == 0)
            _exit(fn(arg));
        if (pid < 0)
            return -1;
        if (flags & CLONE_PIDFD) {
            pidfd = int(syscall(SYS_pidfd_open, pid, 0));
            if (pidfd < 0) {
                const int error = errno;
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                errno = error;
                return -1;
            }
            *reinterpret_cast<int*>(parentTid) = pidfd;
        }
        return pid;
    }

    using TClone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto glibcClone = reinterpret_cast<TClone>(dlsym(RTLD_NEXT, "clone"));
    return glibcClone(fn, stack, flags, arg, parentTid, tls, childTid);
}
