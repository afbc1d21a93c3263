#pragma once

#include <QString>

namespace pravolix {

// The address of `entryName` in the module file `path`, which stays loaded
// for the rest of the run. Raises std::runtime_error naming `part` when the
// file cannot be loaded or lacks the entry.
QFunctionPointer moduleEntry(const QString& path, const char* entryName, const char* part);

}  // namespace pravolix
