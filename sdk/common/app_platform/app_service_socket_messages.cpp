// The messages of the platform. Bodies are never logged: a certificate comes with its private key
// and "AppDomain" carries a password.
#include "sdk/common/app_platform/app_log.h"
#include "sdk/common/app_platform/app_service_socket.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/loop/iomux.h"

#include <cstring>
#include <memory>

bool AppServiceSocket::Message(char* text, size_t len)
{
    auto msg = std::make_unique<json_io>(text);
    if (!msg->decode()) {
        InstanceLogPrintf(this, appLogFlag, "AppServiceSocket::Message %u bytes that are no JSON, ignored", (unsigned)len);
        return true;
    }
    u16 root = msg->get_first(json_io::OBJECT, json_io::NONE);
    if (root == json_io::NONE) return true;
    const char* mt = msg->get_string(root, "mt");
    if (!mt) return true;
    InstanceLogPrintf(this, appLogFlag, "AppServiceSocket::Message %s", mt);

    if (!strcmp(mt, "AppServiceStop")) {
        mux->Shutdown();
        return false;
    }
    if (!strcmp(mt, "SetServiceLogging")) {
        bool present = false;
        bool disableHexdumps = msg->get_bool(root, "disableHexdumps", &present);
        if (present && theDebug) theDebug->SetHexdumps(!disableHexdumps);
        u64 logSize = msg->get_ulong64(root, "logSize");
        if (logSize && theDebug) theDebug->SetLogSize((unsigned)logSize);
        u64 flags = msg->get_ulong64(root, "logFlags");
        logFlags = flags;
        user->AppSetLogFlags(nullptr, nullptr, flags);
    }
    else if (!strcmp(mt, "SetInstanceLogFlags")) {
        user->AppSetLogFlags(msg->get_string(root, "appName"), msg->get_string(root, "appDomain"),
                             msg->get_ulong64(root, "logFlags"));
    }
    else if (!strcmp(mt, "SetCertificate")) user->SetCertificate(msg->get_string(root, "cert"));
    else if (!strcmp(mt, "LogFilesDeleted")) {
        if (theDebug) theDebug->LogFilesDeleted();
    }
    else if (!strcmp(mt, "AppPlatformDns")) user->SetPlatformDns(msg->get_string(root, "dns"));
    else if (!strcmp(mt, "AppPlatformTz")) user->SetPlatformTz(msg->get_string(root, "tz"));
    else if (!strcmp(mt, "AppDomain")) {
        user->AppDomain(msg->get_string(root, "appName"), msg->get_string(root, "appDomain"),
                        msg->get_string(root, "domain"), msg->get_string(root, "pwd"));
    }
    else if (!strcmp(mt, "AppStart") || !strcmp(mt, "AppStop")) StartInstance(*msg, root, !strcmp(mt, "AppStart"));
    else if (!strcmp(mt, "SetLogging")) {
        if (theDebug) theDebug->SetLogging(msg->get_bool(root, "enable"));
    }
    return true;
}

void AppServiceSocket::StartInstance(json_io& msg, u16 root, bool start)
{
    u16 instance = msg.get_object(root, "instance");
    if (instance == json_io::NONE) return;
    AppStartArgs args;
    args.appName = msg.get_string(instance, "appName");
    args.appDomain = msg.get_string(instance, "appDomain");
    if (!start) {
        user->AppStop(args.appName, args.appDomain);
        return;
    }
    args.appPassword = msg.get_string(instance, "appPassword");
    args.webserver = msg.get_string(instance, "webserver");
    args.webserverPath = msg.get_string(instance, "webserverPath");
    args.dbHost = msg.get_string(instance, "dbHost");
    args.dbName = msg.get_string(instance, "dbName");
    args.dbUser = msg.get_string(instance, "dbUser");
    args.dbPassword = msg.get_string(instance, "dbPassword");
    args.workingPath = msg.get_string(instance, "workingPath");
    args.logFlags = msg.get_ulong64(instance, "logFlags");
    user->AppStart(&args);
}
