#include "client/ios/core/data_directory.h"

#include <cstring>

namespace {

char dataDirectory[dataDirectorySize];

}  // namespace

const char* DataDirectory()
{
    return dataDirectory;
}

bool SetDataDirectory(const char* path)
{
    size_t n = path ? strlen(path) : 0;
    if (n >= dataDirectorySize) return false;
    memcpy(dataDirectory, path ? path : "", n + 1);
    return true;
}

char PathSeparator()
{
    return '/';
}
