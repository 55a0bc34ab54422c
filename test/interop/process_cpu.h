#pragma once
// The CPU a peer's processes used, as the benchmarks compare it: user and system seconds from
// /proc/<pid>/stat.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

// The process's user and system seconds, its parent and its name; false when it cannot be read.
inline bool ProcessCpu(pid_t pid, double* seconds, pid_t* parent = nullptr, std::string* name = nullptr)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(f, stat)) return false;
    size_t at = stat.rfind(')');
    size_t open = stat.find('(');
    if (at == std::string::npos || open == std::string::npos || open > at) return false;
    if (name) *name = stat.substr(open + 1, at - open - 1);
    // After the name: the state (field 3), the parent (4), ..., utime (14) and stime (15) in ticks.
    const char* p = stat.c_str() + at + 2;
    long fields[13] = {};
    for (int field = 3; field <= 15 && *p; field++) {
        if (field >= 4) fields[field - 3] = atol(p);
        p = strchr(p, ' ') ? strchr(p, ' ') + 1 : "";
    }
    *seconds = (double)(fields[11] + fields[12]) / (double)sysconf(_SC_CLK_TCK);
    if (parent) *parent = (pid_t)fields[1];
    return true;
}

// The process's seconds; negative when it cannot be read.
inline double ProcessCpuSeconds(pid_t pid)
{
    double seconds = -1;
    return ProcessCpu(pid, &seconds) ? seconds : -1;
}

// The seconds of root and of every process below it that runs now (a browser's helpers); with
// a name, only of the processes of that name among them.
inline double ProcessTreeCpuSeconds(pid_t root, const std::string& only = "")
{
    struct Process {
        pid_t parent;
        double seconds;
        bool counted;
    };
    std::map<pid_t, Process> procs;
    DIR* d = opendir("/proc");
    if (!d) return 0;
    while (dirent* e = readdir(d)) {
        pid_t pid = (pid_t)atoi(e->d_name), parent = 0;
        double seconds = 0;
        std::string name;
        if (pid > 0 && ProcessCpu(pid, &seconds, &parent, &name))
            procs[pid] = {parent, seconds, only.empty() || name == only};
    }
    closedir(d);
    double sum = 0;
    for (const auto& [pid, p] : procs) {
        if (!p.counted) continue;
        for (pid_t at = pid; at > 1; at = procs.count(at) ? procs[at].parent : 0)
            if (at == root) {
                sum += p.seconds;
                break;
            }
    }
    return sum;
}
