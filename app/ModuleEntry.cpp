#include "ModuleEntry.h"

#include <QLibrary>
#include <stdexcept>
#include <string>

namespace pravolix {

void* moduleEntry(const QString& path, const char* entryName, const char* part) {
    // QLibrary unloads only when asked, so the module outlives this object.
    QLibrary module(path);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (void* entry = reinterpret_cast<void*>(module.resolve(entryName))) return entry;
    throw std::runtime_error(std::string("The ") + part + " part of Pravolix could not be loaded (" +
                             module.errorString().toStdString() + ")");
}

}  // namespace pravolix
