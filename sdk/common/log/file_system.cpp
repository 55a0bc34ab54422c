#include "sdk/common/log/file_system.h"

#include <sys/stat.h>

#include "sdk/common/log/instance_log.h"

bool FileSystem::FileExists(const char* path, IInstanceLog* log)
{
    struct stat st;
    bool exists = stat(path, &st) == 0;
    if (log) InstanceLogPrintf(log, 0x20, "FileSystem::FileExists filenamePath:%s exists:%i", path, exists);
    return exists;
}
