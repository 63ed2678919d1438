#pragma once

#include <QString>
#include <string>

#include "core/SongDisk.h"

namespace vaskord::cli {

// The survey as an operator reads it at a glance: one aligned line per
// request-count threshold, then orphans, missing songs and extra copies.
// Chinese characters take two columns of a terminal, as they show.
QString surveyTable(const SongDiskLook& look);

// The JSON Lines of each command over the whole disk.
std::string orphanLines(const SongDiskLook& look);
std::string copyLines(const SongDiskLook& look);
std::string surveyLines(const SongDiskLook& look);

}  // namespace vaskord::cli
