#include "client/ios/core/platform_info.h"

#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "sdk/common/log/debug.h"

namespace {

struct Device {
    const char* machine;
    const char* name;
};

const Device devices[] = {
    {"iPhone1,1", "iPhone 1G"},
    {"iPhone1,2", "iPhone 3G"},
    {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4 (GSM)"},
    {"iPhone3,3", "iPhone 4 (CDMA)"},
    {"iPhone4,1", "iPhone 4S"},
    {"iPhone5,1", "iPhone 5 (GSM)"},
    {"iPhone5,2", "iPhone 5 (GSM+CDMA)"},
    {"iPhone5,3", "iPhone 5c (GSM)"},
    {"iPhone5,4", "iPhone 5c (GSM+CDMA)"},
    {"iPhone6,1", "iPhone 5s (GSM)"},
    {"iPhone6,2", "iPhone 5s (GSM+CDMA)"},
    {"iPhone7,1", "iPhone 6 (GSM)"},
    {"iPhone7,2", "iPhone 6 (GSM+CDMA)"},
    {"iPhone8,1", "iPhone 6+ (GSM)"},
    {"iPhone8,2", "iPhone 6+ (Global)"},
    {"iPod1,1", "iPod Touch 1G"},
    {"iPod2,1", "iPod Touch 2G"},
    {"iPod3,1", "iPod Touch 3G"},
    {"iPod4,1", "iPod Touch 4G"},
    {"iPod5,1", "iPod Touch 5G"},
    {"iPad1,1", "iPad"},
    {"iPad2,1", "iPad 2 (WiFi)"},
    {"iPad2,2", "iPad 2 (GSM)"},
    {"iPad2,3", "iPad 2 (CDMA)"},
    {"iPad2,4", "iPad 2 (WiFi)"},
    {"iPad2,5", "iPad Mini (WiFi)"},
    {"iPad2,6", "iPad Mini (GSM)"},
    {"iPad2,7", "iPad Mini (GSM+CDMA)"},
    {"iPad3,1", "iPad 3 (WiFi)"},
    {"iPad3,2", "iPad 3 (GSM+CDMA)"},
    {"iPad3,3", "iPad 3 (GSM)"},
    {"iPad3,4", "iPad 4 (WiFi)"},
    {"iPad3,5", "iPad 4 (GSM)"},
    {"iPad3,6", "iPad 4 (GSM+CDMA)"},
    {"iPad4,1", "iPad Air (WiFi)"},
    {"iPad4,2", "iPad Air (GSM)"},
    {"iPad4,4", "iPad Mini Retina (WiFi)"},
    {"iPad4,5", "iPad Mini Retina (GSM)"},
    {"i386", "Simulator"},
    {"x86_64", "Simulator"},
};

// The machine's model; this platform has no model register, so the kernel's machine name.
const char* Model(const utsname& u)
{
    return u.machine;
}

}  // namespace

const char* PlatformDeviceName(const char* machine)
{
    for (const Device& d : devices)
        if (!strcmp(d.machine, machine)) return d.name;
    return nullptr;
}

void LogPlatformInfo()
{
    Dl_info info = {};
    if (dladdr(reinterpret_cast<void*>(&LogPlatformInfo), &info))
        theDebug->Printf("BASE %s %x %s %x", info.dli_fname ? info.dli_fname : "",
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(info.dli_fbase)),
                         info.dli_sname ? info.dli_sname : "", static_cast<unsigned>(reinterpret_cast<uintptr_t>(info.dli_saddr)));

    tzset();
    time_t now = time(nullptr);
    tm local = {};
    localtime_r(&now, &local);
    time_t shifted = now + local.tm_gmtoff;
    tm fromOffset = {};
    gmtime_r(&shifted, &fromOffset);
    theDebug->Printf("TIME %s/%s %i/%i: %02u.%02u.%02u %02u:%02u (%02u:%02u)", tzname[0], tzname[1],
                     static_cast<int>(local.tm_gmtoff), local.tm_isdst, local.tm_mday, local.tm_mon + 1,
                     local.tm_year + 1900 - 2000, local.tm_hour, local.tm_min, fromOffset.tm_hour, fromOffset.tm_min);

    utsname u = {};
    uname(&u);
    const char* device = PlatformDeviceName(u.machine);
    theDebug->Printf("Machine %s Device %s", u.machine, device ? device : "unknown");
    theDebug->Printf("Model %s CPU %i,%s,%i", Model(u), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), "", 0);
}
