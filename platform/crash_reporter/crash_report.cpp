// The raw report's reader and its text in the collector's crash-log layout.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>

#include "platform/crash_reporter/crash_handler.h"

namespace {

bool Number(const std::string& text, int base, long long* value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    *value = (long long)strtoull(text.c_str(), &end, base);
    return errno == 0 && *end == 0;
}

std::string Hex(unsigned long long v)
{
    char text[24];
    snprintf(text, sizeof(text), "0x%016llx", v);
    return text;
}

}  // namespace

bool CrashReportParse(const std::string& data, CrashReport* report)
{
    std::istringstream lines(data);
    std::string line;
    if (!std::getline(lines, line) || line != crashReportMagic) return false;
    std::map<std::string, std::string> fields;
    bool complete = false;
    while (std::getline(lines, line)) {
        if (line == "end") {
            complete = true;
            break;
        }
        size_t space = line.find(' ');
        if (space == std::string::npos) return false;
        fields[line.substr(0, space)] = line.substr(space + 1);
    }
    if (!complete) return false;
    const std::string& signal = fields["signal"];
    size_t space = signal.find(' ');
    long long pid = 0, time = 0, sig = 0, code = 0, address = 0, pc = 0, thread = 0;
    if (space == std::string::npos || !Number(fields["pid"], 10, &pid) || !Number(fields["time"], 10, &time) ||
        !Number(signal.substr(0, space), 10, &sig) || !Number(fields["code"], 10, &code) ||
        !Number(fields["address"], 16, &address) || !Number(fields["pc"], 16, &pc) ||
        !Number(fields["thread"], 10, &thread))
        return false;
    report->process = fields["process"];
    report->pid = (long)pid;
    report->version = fields["version"];
    report->time = time;
    report->signal = (int)sig;
    report->signalName = signal.substr(space + 1);
    report->code = (int)code;
    report->address = (unsigned long long)address;
    report->pc = (unsigned long long)pc;
    report->thread = (long)thread;
    return true;
}

std::string CrashReportText(const CrashReport& r)
{
    char date[64] = "";
    time_t t = (time_t)r.time;
    struct tm local;
    if (localtime_r(&t, &local)) strftime(date, sizeof(date), "%Y-%m-%d %H:%M:%S %z", &local);
    std::ostringstream s;
    s << "Process:         " << r.process << " [" << r.pid << "]\n"
      << "Version:         " << r.version << "\n"
      << "Code Type:       "
#if defined(__x86_64__)
      << "X86-64"
#elif defined(__aarch64__)
      << "ARM-64"
#else
      << "unknown"
#endif
      << "\n"
      << "OS Version:      Linux\n"
      << "Date/Time:       " << date << "\n\n"
      << "Exception Type:  " << r.signalName << "\n"
      << "Exception Codes: #" << r.code << " at " << Hex(r.address) << "\n"
      << "Crashed Thread:  " << r.thread << "\n\n"
      << "Thread " << r.thread << " crashed with program counter " << Hex(r.pc) << "\n";
    return s.str();
}
