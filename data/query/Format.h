#pragma once

// Access's Format function, apart from the other functions for its size.

#include <QString>

#include "data/Value.h"

namespace vaskord::data {

// The text Format(value, pattern) gives in a query; `value` is not NULL. An
// empty pattern gives the value's own text.
QString formatValue(const Value& value, const QString& pattern);

}  // namespace vaskord::data
