#pragma once
// Executors of the remote client's calls that log each message and carry out nothing: the
// program's stand-in until executors over the local media, audio, video and ringer services
// exist. A media session is not made (its messages are dropped by the instance).
#include "remote_services/remote_services_if.h"

class LoggingExecutors : public IRemoteServicesExecutors {
public:
    IRemoteServicesConnection* CreateUAudioIo(URemoteServicesMedia* owner, IInstanceLog* log) override;
    IRemoteServicesConnection* CreateUVideoIo(URemoteServicesMedia* owner, IInstanceLog* log) override;
    IRemoteServicesConnection* CreateURingerIo(URemoteServicesMedia* owner, IInstanceLog* log) override;
    IRemoteServicesUMedia* CreateUMedia(URemoteServicesMedia* owner, URemoteServicesConnection* connection, int id,
                                        int callId, int mediaType, IInstanceLog* log) override;
};
