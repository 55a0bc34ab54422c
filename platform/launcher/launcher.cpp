#include "platform/launcher/launcher.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sdk/common/base/bounded_file.h"

extern char** environ;

namespace {

std::string RunningFolder()
{
    if (const char* dir = getenv("HUBLIO_RUNNING_APPS")) return dir;
    const char* tmp = getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    if (base.back() != '/') base += '/';
    return base + "hublio-running-" + std::to_string(getuid());
}

// An entry holds the process ids of the application's running instances, one a line (each on a
// Documents folder of its own): the first line stays a process id, as readers of one id expect.
// Only a small regular file is read: an entry that is a FIFO or a device would hold the reader.
std::vector<long> EntryIds(const std::string& path)
{
    std::vector<long> ids;
    std::string text;
    if (!ReadBoundedFile(path, 1024, &text)) return ids;
    const char* at = text.c_str();
    char* next = nullptr;
    // A bounded number: the file is this user's, yet never trusted to be small.
    while (ids.size() < 64) {
        long pid = strtol(at, &next, 10);
        if (next == at) break;
        if (pid > 0) ids.push_back(pid);
        at = next;
    }
    return ids;
}

bool Alive(long pid)
{
    return kill((pid_t)pid, 0) == 0 || errno == EPERM;
}

bool LiveEntry(const std::string& path)
{
    for (long pid : EntryIds(path))
        if (Alive(pid)) return true;
    return false;
}

// Replaces the entry at once (readers see the old or the new list, never a part), or removes it
// when no id is left.
bool WriteEntry(const std::string& folder, const std::string& path, const std::vector<long>& ids)
{
    if (ids.empty()) return unlink(path.c_str()) == 0 || errno == ENOENT;
    std::string text;
    for (long id : ids) text += std::to_string(id) + "\n";
    std::string temporary = folder + "/.entry." + std::to_string(getpid());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool written = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    close(fd);
    if (written && rename(temporary.c_str(), path.c_str()) == 0) return true;
    unlink(temporary.c_str());
    return false;
}

// Instances of the application announce and withdraw one after the other: an exclusive lock on
// the folder, released when the descriptor closes.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) : fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd >= 0 && flock(fd, LOCK_EX) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~FolderLock()
    {
        if (fd >= 0) close(fd);
    }
    bool Held() const { return fd >= 0; }

private:
    int fd;
};

bool ValidId(const char* bundleId)
{
    // An identifier naming another place is no entry of the folder.
    return bundleId && *bundleId && *bundleId != '.' && !strchr(bundleId, '/');
}

// The folder, made when missing; only a real folder of this user that others cannot write.
bool PrivateFolder(const std::string& folder)
{
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0;
}

}  // namespace

bool LauncherAnnounceRunning(const char* bundleId)
{
    std::string folder = RunningFolder();
    if (!ValidId(bundleId) || !PrivateFolder(folder)) return false;
    FolderLock held(folder);
    std::string path = folder + "/" + bundleId;
    struct stat st;
    if (!held.Held() || (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) return false;
    // The instances that still run keep their lines; this one's comes last.
    std::vector<long> ids;
    for (long pid : EntryIds(path))
        if (pid != (long)getpid() && Alive(pid)) ids.push_back(pid);
    ids.push_back((long)getpid());
    return WriteEntry(folder, path, ids);
}

void LauncherWithdrawRunning(const char* bundleId)
{
    if (!ValidId(bundleId)) return;
    std::string folder = RunningFolder();
    FolderLock held(folder);
    if (!held.Held()) return;
    std::string path = folder + "/" + bundleId;
    std::vector<long> others;
    bool mine = false;
    for (long pid : EntryIds(path)) {
        if (pid == (long)getpid()) mine = true;
        else if (Alive(pid)) others.push_back(pid);
    }
    // Only this process's own line goes: an entry without it is other instances'.
    if (mine) WriteEntry(folder, path, others);
}

std::vector<std::string> LauncherRunningApplications()
{
    std::vector<std::string> ids;
    std::string folder = RunningFolder();
    DIR* d = opendir(folder.c_str());
    if (!d) return ids;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        if (LiveEntry(folder + "/" + e->d_name)) ids.push_back(e->d_name);
    }
    closedir(d);
    return ids;
}

bool LauncherIsApplicationRunning(const char* bundleId)
{
    if (!ValidId(bundleId)) return false;
    return LiveEntry(RunningFolder() + "/" + bundleId);
}

int LauncherOpenApplication(const char* appPath)
{
    const char* command = getenv("HUBLIO_OPEN_COMMAND");
    if (!command || !*command) return -1;
    char* argv[] = {const_cast<char*>(command), const_cast<char*>(appPath), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, command, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
