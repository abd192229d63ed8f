/*
 * Wraps dlopen and dlsym so that a failure becomes an exception carrying the loader's own reason.
 */
#include "app/speech/shared_library.h"

#include <QCoreApplication>
#include <QFile>

#include <dlfcn.h>

namespace parlavox::speech {

void* openSharedLibrary(const QString& path)
{
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the symbols from libraries loaded later.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        throw NativeInterfaceError(std::string("cannot open ") + path.toStdString() + ": "
                                   + (reason ? reason : "unknown error"));
    }
    return handle;
}

void* resolveSharedSymbol(void* library, const char* name)
{
    // Clears any older error, so the reason read below belongs to this lookup.
    dlerror();
    void* symbol = dlsym(library, name);
    if (!symbol) {
        const char* reason = dlerror();
        throw NativeInterfaceError(std::string("missing function ") + name
                                   + (reason ? std::string(": ") + reason : std::string()));
    }
    return symbol;
}

QString nativeLibraryFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace parlavox::speech
