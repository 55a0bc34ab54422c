#include "platform/documents/documents_dir.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::mutex lock;
std::string overridden;
}

std::string BundleIdentifier()
{
    const char* bundle = getenv("HUBLIO_BUNDLE_ID");
    return bundle && *bundle ? bundle : HUBLIO_DEFAULT_BUNDLE_ID;
}

std::string DocumentsDirectory()
{
    std::string current;
    {
        std::lock_guard<std::mutex> guard(lock);
        current = overridden;
    }
    const char* env = getenv("HUBLIO_DOCUMENTS");
    if (current.empty() && env && *env) {
        current = env;
    } else if (current.empty()) {
        const char* home = getenv("HOME");
        current = std::string(home && *home ? home : "/tmp") + "/Library/Containers/" + BundleIdentifier() +
                  "/Data/Documents";
    }
    while (current.size() > 1 && current.back() == '/') current.pop_back();
    return current;
}

void SetDocumentsDirectory(const char* path)
{
    std::lock_guard<std::mutex> guard(lock);
    overridden = path ? path : "";
}

bool CreateDocumentsDirectory()
{
    std::string path = DocumentsDirectory();
    for (size_t i = 1; i <= path.size(); i++) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    return DocumentsDirectoryIsPrivate();
}

bool DocumentsDirectoryIsPrivate()
{
    struct stat st;
    return lstat(DocumentsDirectory().c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

std::string BundleResourcesDirectory()
{
    const char* env = getenv("HUBLIO_BUNDLE_RESOURCES");
    std::string dir;
    if (env && *env) {
        dir = env;
    }
    else {
        char exe[4096];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        if (n <= 0) return std::string();
        dir.assign(exe, (size_t)n);
        for (int up = 0; up < 2; up++) {
            size_t slash = dir.rfind('/');
            if (slash == std::string::npos) return std::string();
            dir.erase(slash);
        }
        dir += "/Resources";
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}
