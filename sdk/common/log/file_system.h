#pragma once
// File-system queries shared by the components.
class IInstanceLog;

class FileSystem {
public:
    // True when stat() of path succeeds; logged under the log's flag 0x20 when a log is given.
    static bool FileExists(const char* path, IInstanceLog* log);
};
