#pragma once
// Vendor SDK libraries of the headset providers: found in the application bundle's resources,
// opened by file name, every function looked up by name right before its call.
#include <dlfcn.h>

#include <string>

// The path of file in the bundle's resources; empty when the bundle has no resources folder.
std::string HeadsetBundlePath(const char* file);
// Lazy binding and local symbols; null on failure. Only absolute paths are opened, so that no
// search of the system's library folders picks a library of the same name.
void* HeadsetOpenLibrary(const std::string& path);

// The function name of library, typed as F; null without a library or without that function.
template <class F>
F HeadsetSymbol(void* library, const char* name)
{
    return library ? (F)dlsym(library, name) : nullptr;
}
