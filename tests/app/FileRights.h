#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace vaskord::test {

// While it lives, the calling thread keeps to the rights of files and folders
// even when the tests run as root, as CI runs them: the capabilities that
// override those rights leave the thread's effective set. They stay
// permitted, so they come back at the end; other threads keep theirs. The
// window does its work on the calling thread, so it meets a folder's rights as
// an operator's account would.
class KeepingToFileRights {
public:
    KeepingToFileRights() {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0) {
            return;
        }
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, m_saved, sizeof lowered);
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        }
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~KeepingToFileRights() {
        if (m_lowered) {
            ::syscall(SYS_capset, &m_header, m_saved);
        }
    }
    KeepingToFileRights(const KeepingToFileRights&) = delete;
    KeepingToFileRights& operator=(const KeepingToFileRights&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

}  // namespace vaskord::test
