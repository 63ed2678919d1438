#pragma once

#include <cstdlib>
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
        m_spec += (m_spec.empty() ? "" : ";") + std::string(call) + ':' + std::to_string(error) +
                  ':' + pathPart;
        ::setenv("VASKORD_FAIL_CALLS", m_spec.c_str(), 1);
    }

private:
    std::string m_spec;
};
