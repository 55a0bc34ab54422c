#pragma once
// The test bundle's resources folder, where the fake vendor libraries are built, and access to
// the test controls of a fake library (the same library the providers open, so its state is one).
#include <dlfcn.h>

#include <string>

const char* FakeHeadsetBundleDir();

// The test control name of the library file in the bundle, typed as F; null when missing.
template <class F>
F FakeHeadsetControl(const char* file, const char* name)
{
    void* lib = dlopen((std::string(FakeHeadsetBundleDir()) + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    return lib ? (F)dlsym(lib, name) : nullptr;
}
