#include "audio/headset/headset_library.h"

#include "platform/documents/documents_dir.h"

std::string HeadsetBundlePath(const char* file)
{
    std::string dir = BundleResourcesDirectory();
    return dir.empty() ? dir : dir + "/" + file;
}

void* HeadsetOpenLibrary(const std::string& path)
{
    if (path.empty() || path[0] != '/') return nullptr;
    return dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
}
