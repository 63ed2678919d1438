// Makes chosen system calls fail on chosen paths, so a test can show what the
// code does when the disk says no at the worst moment. Linked into a test
// program (or loaded with LD_PRELOAD), it stands in front of the C library's
// calls below; each call looks at VASKORD_FAIL_CALLS, a ';'-separated list of
// "call:errno:text" items, and fails with that errno when the path the call
// works on contains the text (begins with it, for a text starting with '^';
// ends with it, for one ending in '$').
// A failing `write` first stops short: it writes the first half of what it
// is given and returns that, down to a last byte, which fails; so a caller
// sees a short write, then the error. Unset, every call goes straight through.
//
// Paths of handles come from /proc/self/fd, so "fsync of the record file"
// can be asked for by the record's name.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "FailingCalls.h"

namespace {

std::string pathOfFd(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t got = ::readlink(link, target, sizeof target - 1);
    return got > 0 ? std::string(target, static_cast<size_t>(got)) : std::string();
}

std::string pathAt(int dirFd, const char* name) {
    if (name != nullptr && name[0] == '/') {
        return name;
    }
    std::string base = dirFd == AT_FDCWD ? pathOfFd(AT_FDCWD) : pathOfFd(dirFd);
    if (dirFd == AT_FDCWD) {
        char cwd[4096];
        base = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
    }
    return base + '/' + (name != nullptr ? name : "");
}

// The errno to fail `call` on `path` with, or 0 to let it through.
int failureFor(const char* call, const std::string& path) {
    const char* setting = std::getenv("VASKORD_FAIL_CALLS");
    if (setting == nullptr || *setting == '\0') {
        return 0;
    }
    const std::string all(setting);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        const std::string item = all.substr(start, end - start);
        start = end + 1;
        const size_t first = item.find(':');
        const size_t second = first == std::string::npos ? first : item.find(':', first + 1);
        if (second == std::string::npos || item.compare(0, first, call) != 0 ||
            first != std::strlen(call)) {
            continue;
        }
        const int error = std::atoi(item.substr(first + 1, second - first - 1).c_str());
        const std::string text = item.substr(second + 1);
        const bool found = text.starts_with('^') ? path.starts_with(text.substr(1))
                           : text.ends_with('$') ? path.ends_with(text.substr(0, text.size() - 1))
                                                 : path.find(text) != std::string::npos;
        if (found) {
            return error;
        }
    }
    return 0;
}

struct Hook {
    std::string call;
    std::string pathPart;
    std::function<void()> run;
};

Hook& hook() {
    static Hook theHook;
    return theHook;
}

// Fails the call as asked, or first runs the hook waiting for it (which may
// ask for this very call to fail); 0 lets it through.
int intercept(const char* call, const std::string& path) {
    if (const int error = failureFor(call, path); error != 0) {
        return error;
    }
    Hook& waiting = hook();
    if (waiting.run && waiting.call == call && path.find(waiting.pathPart) != std::string::npos) {
        const std::function<void()> run = std::move(waiting.run);
        waiting.run = nullptr;
        run();
        return failureFor(call, path);
    }
    return 0;
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

void beforeCall(const char* call, const std::string& pathPart, std::function<void()> run) {
    hook() = {call, pathPart, std::move(run)};
}

extern "C" {

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    if (const int error = intercept("fsync", pathOfFd(fd)); error != 0) {
        errno = error;
        return -1;
    }
    return real(fd);
}

ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    // Most writes are the test's own output: only look when asked to.
    const char* setting = std::getenv("VASKORD_FAIL_CALLS");
    const bool asked = (setting != nullptr && std::strstr(setting, "write:") != nullptr) ||
                       (hook().run && hook().call == "write");
    if (asked) {
        if (const int error = intercept("write", pathOfFd(fd)); error != 0) {
            if (size > 1) {
                return real(fd, data, size / 2);
            }
            errno = error;
            return -1;
        }
    }
    return real(fd, data, size);
}

int syncfs(int fd) {
    static const auto real = next<int (*)(int)>("syncfs");
    if (const int error = intercept("syncfs", pathOfFd(fd)); error != 0) {
        errno = error;
        return -1;
    }
    return real(fd);
}

int unlinkat(int dirFd, const char* name, int flags) {
    static const auto real = next<int (*)(int, const char*, int)>("unlinkat");
    if (const int error = intercept("unlinkat", pathAt(dirFd, name)); error != 0) {
        errno = error;
        return -1;
    }
    return real(dirFd, name, flags);
}

int renameat2(int fromFd, const char* from, int toFd, const char* to, unsigned int flags) {
    static const auto real =
        next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (const int error = intercept("renameat2", pathAt(fromFd, from)); error != 0) {
        errno = error;
        return -1;
    }
    return real(fromFd, from, toFd, to, flags);
}

struct dirent* readdir(DIR* dir) {
    static const auto real = next<struct dirent* (*)(DIR*)>("readdir");
    if (const int error = intercept("readdir", pathOfFd(::dirfd(dir))); error != 0) {
        errno = error;
        return nullptr;
    }
    return real(dir);
}

}  // extern "C"
