#pragma once

// The table of built-in functions a query may call, by name, with their
// argument counts and result types.

#include <QString>

#include "data/query/Expression.h"

namespace vaskord::data {

// A built-in function of Access's expression service, as a query calls it.
struct Function {
    const char16_t* name;
    int minArgs;
    int maxArgs;
    ExprType type;  // Any: as its arguments' values make it
    Value (*call)(const ArgList& args, qsizetype position);
};

// The function of this name (any letter case), or nullptr.
const Function* findFunction(const QString& name);

// The names callFunction knows, for the README and the manual.
QStringList functionNames();

Value callFunction(const Function& function, const ArgList& args, qsizetype position);

}  // namespace vaskord::data
