#include "sdk/common/log/file_system.h"

#include <sys/stat.h>

#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"

bool FileSystem::FileExists(const char* path, IInstanceLog* log)
{
    struct stat st;
    bool exists = stat(path, &st) == 0;
    if (log) InstanceLogPrintf(log, LOG_FLAG_FILE_SYSTEM, "FileSystem::FileExists filenamePath:%s exists:%i", path, exists);
    return exists;
}
