#pragma once

#include <cstddef>
#include <string>

// The readers restore keeps to itself, reached by compiling their sources
// into the fuzz target (restore_move_record.cpp, restore_trash_info.cpp).
namespace vaskord::fuzz {

// Reads the record named kMoveRecordName in `folder`; the number of moves
// it lists.
std::size_t readMoveRecord(int folder);

// Path and DeletionDate of a .trashinfo text; false when it is none.
bool readTrashInfo(const std::string& text, std::string* path, std::string* date);

}  // namespace vaskord::fuzz
