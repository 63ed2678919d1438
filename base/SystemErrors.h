#pragma once

// What a failed system call tells an operator: one wording per errno,
// shared by the library reader and every file operation.

#include <QString>

namespace vaskord {

// An errno as the operator reads it.
QString systemErrorText(int error);

}  // namespace vaskord
