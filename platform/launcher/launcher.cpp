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

// The process id of an entry; 0 when it holds none. Only a small regular file is read: an entry
// that is a FIFO or a device would hold the reader.
long EntryPid(const std::string& path)
{
    std::string text;
    if (!ReadBoundedFile(path, 32, &text)) return 0;
    long pid = 0;
    return sscanf(text.c_str(), "%ld", &pid) == 1 ? pid : 0;
}

bool LiveEntry(const std::string& path)
{
    long pid = EntryPid(path);
    return pid > 0 && (kill((pid_t)pid, 0) == 0 || errno == EPERM);
}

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
    std::string path = folder + "/" + bundleId;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::string pid = std::to_string(getpid()) + "\n";
    bool written = write(fd, pid.data(), pid.size()) == (ssize_t)pid.size();
    close(fd);
    return written;
}

void LauncherWithdrawRunning(const char* bundleId)
{
    if (!ValidId(bundleId)) return;
    std::string path = RunningFolder() + "/" + bundleId;
    if (EntryPid(path) == (long)getpid()) unlink(path.c_str());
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
