#include "ModuleEntry.h"

#include <QLibrary>
#include <stdexcept>
#include <string>

namespace pravolix {

QFunctionPointer moduleEntry(const QString& path, const char* entryName, const char* part) {
    // QLibrary unloads only when asked, so the module outlives this object.
    QLibrary module(path);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (QFunctionPointer entry = module.resolve(entryName)) return entry;
    throw std::runtime_error(std::string("The ") + part + " part of Pravolix could not be loaded (" +
                             module.errorString().toStdString() + ")");
}

}  // namespace pravolix
