// The move record's reader lives in an unnamed namespace of its source: the
// source is compiled here, instrumented, in place of the core library's copy.

#include "core/SongMove.cpp"
#include "fuzz/restore_readers.h"

namespace vaskord::fuzz {

std::size_t readMoveRecord(int folder) {
    return readRecord(folder, QStringLiteral("/fuzz"),
                      [](const RestoredSong& song) {
                          if (!song.brokenRecord) {
                              std::abort();  // reading alone reported a file
                          }
                      })
        .size();
}

}  // namespace vaskord::fuzz
