#pragma once

// How the library reader and the query engine fail: one exception type whose
// message an operator can read, raised from one place. Callers that only
// catch it need nothing else of this layer.

#include <QString>
#include <stdexcept>

namespace vaskord::data {

// A database failure. what() is a UTF-8 message in Chinese that an operator
// can act on: it names the cause and, where there is one, the path or the
// place in the SQL text.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every failure of this layer leaves through here, so the message an operator
// reads is always UTF-8 Chinese text in a DatabaseError.
[[noreturn]] inline void raise(const QString& message) {
    throw DatabaseError(message.toStdString());
}

}  // namespace vaskord::data
