#pragma once
// One web client's ringer session: queries with their contexts, selections and ringing requests.
#include "media_io/device_io.h"
#include "sdk/common/loop/vstd_list.h"
#include "services/websocket/app_websocket.h"

class AppClientRinger;
class IRingerIo;

class AppClientRingerSession : public AppWebsocket, public vstd::listElement<AppClientRingerSession> {
public:
    // Takes the websocket the plug-in offers.
    AppClientRingerSession(AppClientRinger* service, IWebserverPlugin* plugin, IRingerIo* ringerIo);
    ~AppClientRingerSession() override;

    const char* LoginPassword() override;
    bool AcceptUser(const char* user) override { return true; }
    void AppWebsocketMessage(json_io& msg, u16 base, const char* mt, const char* src) override;
    void AppWebsocketClosed() override;
    void AppWebsocketSendResult() override {}

    IRingerIo* const ringerIo;  // whose events address this session

private:
    // The stored context when its src equals src (both absent counts as equal), else a new one.
    QueryContext* Context(QueryContext*& stored, const char* src, const char* app);

    AppClientRinger* service;
    QueryContext* devicesContext = nullptr;
    QueryContext* ringtonesContext = nullptr;
    QueryContext* tonesContext = nullptr;
};
