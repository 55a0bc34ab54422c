#include "platform/documents/documents_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::mutex lock;
std::string overridden;

constexpr char ownFolderExpected[] =
    "a private folder of this user's own is expected (mkdir -m 700 <folder>, then --documents <folder>)";

// The trees of the system: folders there serve the machine and its users, whoever owns them.
constexpr const char* systemTrees[] = {"/usr/", "/etc/", "/var/", "/bin/", "/sbin/", "/lib/", "/lib32/", "/lib64/",
                                       "/libx32/", "/boot/", "/dev/", "/proc/", "/sys/", "/run/", "/opt/", "/srv/"};

// A folder of the system: the root, a folder at the top or one in the system's trees. Making it
// private would break the machine, even where this user owns it (root does).
bool SystemFolder(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return true;
    const std::string resolved = real;
    free(real);
    if (resolved.find('/', 1) == std::string::npos) return true;
    for (const char* tree : systemTrees)
        if (resolved.rfind(tree, 0) == 0) return true;
    return false;
}
}  // namespace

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

std::string PrepareDocumentsDirectory()
{
    errno = 0;
    CreateDocumentsDirectory();
    const int made = errno;
    struct stat st;
    const std::string path = DocumentsDirectory();
    char mode[8];
    if (lstat(path.c_str(), &st) != 0)
        return std::string("cannot be made (") + strerror(made ? made : errno) +
               "); a folder this user may create is expected";
    if (S_ISLNK(st.st_mode)) return "is a symbolic link; a folder itself is expected";
    if (!S_ISDIR(st.st_mode)) return "is no folder; a folder (mode 0700) is expected";
    if (st.st_uid != geteuid()) return std::string("belongs to another user; ") + ownFolderExpected;
    snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(st.st_mode & 07777));
    if (st.st_mode & 077) {
        std::string open = std::string("is open to others (mode ") + mode + ")";
        // Others rely on these being open.
        if (st.st_mode & S_ISVTX) return open + ", shared through the sticky bit; " + ownFolderExpected;
        if (SystemFolder(path)) return open + ", a folder of the system; " + ownFolderExpected;
        return open + "; a private folder is expected (chmod 700 " + path + ")";
    }
    if (access(path.c_str(), W_OK | X_OK) != 0)
        return std::string("is not writable (mode ") + mode + "); a folder this user may write into is expected";
    return std::string();
}

bool HoldDocumentsDirectory()
{
    // Kept open for the life of the process: the lock goes with it.
    int fd = open(DocumentsDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    return true;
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
