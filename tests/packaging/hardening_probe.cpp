// A program the hardening check is tried on: a buffer on the stack (the
// stack protector guards it) and libc calls FORTIFY replaces by their
// checked forms, as the sizes are known only when it runs.

#include <unistd.h>

#include <cstdio>

int main(int argc, char* argv[]) {
    char buffer[64] = {};
    if (argc > 2) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, static_cast<size_t>(argc) * 16);
        std::printf("%s %zd\n", argv[1], got);
    }
    return buffer[0] == 'x' ? 1 : 0;
}
