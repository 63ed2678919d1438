// The .trashinfo reader lives in an unnamed namespace of its source: the
// source is compiled here, instrumented, in place of the core library's copy.

#include "core/SongTrash.cpp"
#include "fuzz/restore_readers.h"

namespace vaskord::fuzz {

bool readTrashInfo(const std::string& text, std::string* path, std::string* date) {
    return parseInfo(text, path, date);
}

}  // namespace vaskord::fuzz
