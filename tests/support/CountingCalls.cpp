// Counts the looks a program takes at files, for a test that holds it to a
// budget: loaded with LD_PRELOAD, it stands in front of the C library's stat
// calls and, when the program exits, writes how many there were to the file
// named by VASKORD_COUNT_STATS_TO. Looks through an open handle (fstat) are
// counted apart: they cost no lookup of a name.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<long> g_byName{0};
std::atomic<long> g_byHandle{0};

template <typename Call>
Call next(const char* name) {
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

// An empty name with AT_EMPTY_PATH looks at the handle itself.
bool byHandle(const char* name, int flags) {
    return (flags & AT_EMPTY_PATH) != 0 && name != nullptr && name[0] == '\0';
}

struct Report {
    ~Report() {
        const char* to = std::getenv("VASKORD_COUNT_STATS_TO");
        if (to == nullptr) {
            return;
        }
        if (FILE* out = std::fopen(to, "w")) {
            std::fprintf(out, "%ld %ld\n", g_byName.load(), g_byHandle.load());
            std::fclose(out);
        }
    }
} g_report;

}  // namespace

extern "C" {

int stat(const char* path, struct stat* st) {
    ++g_byName;
    return next<int (*)(const char*, struct stat*)>("stat")(path, st);
}

int lstat(const char* path, struct stat* st) {
    ++g_byName;
    return next<int (*)(const char*, struct stat*)>("lstat")(path, st);
}

int fstatat(int dirFd, const char* name, struct stat* st, int flags) {
    ++(byHandle(name, flags) ? g_byHandle : g_byName);
    return next<int (*)(int, const char*, struct stat*, int)>("fstatat")(dirFd, name, st, flags);
}

int fstat(int fd, struct stat* st) {
    ++g_byHandle;
    return next<int (*)(int, struct stat*)>("fstat")(fd, st);
}

int statx(int dirFd, const char* name, int flags, unsigned int mask, struct statx* st) {
    ++(byHandle(name, flags) ? g_byHandle : g_byName);
    return next<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx")(
        dirFd, name, flags, mask, st);
}

// The same under their large-file names, which Qt calls.
int stat64(const char* path, struct stat64* st) {
    ++g_byName;
    return next<int (*)(const char*, struct stat64*)>("stat64")(path, st);
}

int lstat64(const char* path, struct stat64* st) {
    ++g_byName;
    return next<int (*)(const char*, struct stat64*)>("lstat64")(path, st);
}

int fstatat64(int dirFd, const char* name, struct stat64* st, int flags) {
    ++(byHandle(name, flags) ? g_byHandle : g_byName);
    return next<int (*)(int, const char*, struct stat64*, int)>("fstatat64")(dirFd, name, st,
                                                                             flags);
}

int fstat64(int fd, struct stat64* st) {
    ++g_byHandle;
    return next<int (*)(int, struct stat64*)>("fstat64")(fd, st);
}

}  // extern "C"
