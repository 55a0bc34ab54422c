#pragma once
// Helpers of the trace capture tests: a temporary Documents directory and its trace files.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "platform/documents/documents_dir.h"

class TempDocuments {
public:
    TempDocuments()
    {
        char tmpl[] = "/tmp/hublio-trace-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "";
        SetDocumentsDirectory(dir.c_str());
    }
    ~TempDocuments()
    {
        SetDocumentsDirectory(nullptr);
        if (!dir.empty()) (void)system(("rm -rf " + dir).c_str());
    }
    std::string Path(const char* name) const { return dir + "/" + name; }
    bool Exists(const char* name) const
    {
        struct stat st;
        return stat(Path(name).c_str(), &st) == 0;
    }
    std::string Read(const char* name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    unsigned Mode(const char* name) const
    {
        struct stat st;
        return stat(Path(name).c_str(), &st) == 0 ? (unsigned)(st.st_mode & 0777) : 0;
    }

    std::string dir;
};
