#pragma once

#include "app/core/error.h"

#include <QString>

#include <stdexcept>

namespace parlavox::speech {

// A library that cannot be opened or lacks a function.
class NativeInterfaceError : public core::Error {
public:
    using core::Error::Error;
};

// Opens a shared library by its full path. Libraries stay open for the life of the process:
// ggml and onnxruntime keep process-wide registries that do not survive an unload, and
// dlopen of an open library only counts a reference.
void* openSharedLibrary(const QString& path);

// A function of an open library; throws NativeInterfaceError when it is not exported.
void* resolveSharedSymbol(void* library, const char* name);

template<typename Function>
Function resolveFunction(void* library, const char* name)
{
    return reinterpret_cast<Function>(resolveSharedSymbol(library, name));
}

// The folder the App's native libraries are shipped in: the running executable's folder.
QString nativeLibraryFolder();

} // namespace parlavox::speech
