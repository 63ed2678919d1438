#pragma once

#include <QString>

#include "core/SongDisk.h"

namespace vaskord::cli {

// The survey as an operator reads it at a glance: one aligned line per
// request-count threshold, then orphans, missing songs and extra copies.
// Chinese characters take two columns of a terminal, as they show.
QString surveyTable(const SongDiskLook& look);

}  // namespace vaskord::cli
