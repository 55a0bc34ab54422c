#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "platform/launcher/launcher.h"

extern char** environ;

std::string LauncherLocalApplicationSupport()
{
    const char* dir = getenv("HUBLIO_APPLICATION_SUPPORT");
    return dir && *dir ? dir : "/Library/Application Support";
}

bool LauncherLaunchApplication(const std::string& path, std::string* error)
{
    // The path is one argument of its own: no shell ever reads it.
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    int failed = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
    if (failed) {
        *error = strerror(failed);
        return false;
    }
    // The application runs on its own; a thread collects its status so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}
