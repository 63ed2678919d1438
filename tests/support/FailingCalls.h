#pragma once

#include <cstdlib>
#include <functional>
#include <string>

// While one of these lives, the calls FailingCalls.cpp stands in front of fail
// as it says: FailingCalls fail("fsync", EIO, "/保存/"). Only programs linked
// with FailingCalls.cpp (or run with it preloaded) notice.
class FailingCalls {
public:
    FailingCalls(const char* call, int error, const std::string& pathPart) {
        add(call, error, pathPart);
    }
    ~FailingCalls() { ::unsetenv("VASKORD_FAIL_CALLS"); }
    FailingCalls(const FailingCalls&) = delete;
    FailingCalls& operator=(const FailingCalls&) = delete;

    void add(const char* call, int error, const std::string& pathPart) {
        if (!m_setting.empty()) {
            m_setting += ';';
        }
        // Appended piece by piece: GCC 12 takes "text" + std::string&& for an
        // overlapping copy at -O2 and warns (-Wrestrict).
        m_setting.append(call).append(1, ':').append(std::to_string(error)).append(1, ':');
        m_setting.append(pathPart);
        ::setenv("VASKORD_FAIL_CALLS", m_setting.c_str(), 1);
    }

private:
    std::string m_setting;
};

// Runs `hook` once, just before the first `call` (one of the calls above) on a
// path holding `pathPart` goes through: the moment another program could act
// between two steps. Replaces any hook set before; an empty one clears it.
void beforeCall(const char* call, const std::string& pathPart, std::function<void()> hook);
