#include "client/ios/plugin/logging_executors.h"

#include "sdk/common/log/instance_log.h"

namespace {

class LoggingExecutor : public IRemoteServicesConnection {
public:
    LoggingExecutor(const char* name, IInstanceLog* log) : name(name), log(log) {}
    void Message(const char* mt, json_io* msg, u16 base) override
    {
        InstanceLogPrintf(log, remoteServicesLogFlag, "%s %s: no executor", name, mt);
    }
    void RemoteServerConnected(URemoteServicesConnection* connection) override
    {
        InstanceLogPrintf(log, remoteServicesLogFlag, "%s remote server connected", name);
    }
    void RemoteServerDisconnected() override
    {
        InstanceLogPrintf(log, remoteServicesLogFlag, "%s remote server disconnected", name);
    }

private:
    const char* name;
    IInstanceLog* log;
};

}  // namespace

IRemoteServicesConnection* LoggingExecutors::CreateUAudioIo(URemoteServicesMedia*, IInstanceLog* log)
{
    return new LoggingExecutor("IAudioIo", log);
}

IRemoteServicesConnection* LoggingExecutors::CreateUVideoIo(URemoteServicesMedia*, IInstanceLog* log)
{
    return new LoggingExecutor("IVideoIo", log);
}

IRemoteServicesConnection* LoggingExecutors::CreateURingerIo(URemoteServicesMedia*, IInstanceLog* log)
{
    return new LoggingExecutor("IRingerIo", log);
}

IRemoteServicesUMedia* LoggingExecutors::CreateUMedia(URemoteServicesMedia*, URemoteServicesConnection*, int id,
                                                      int callId, int mediaType, IInstanceLog* log)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "IMedia %d/%d type %d: no executor", id, callId, mediaType);
    return nullptr;
}
