#include "services/ringer/app_client_ringer_session.h"

#include <cstring>

#include "audio/ringer/ringer_io.h"
#include "sdk/common/json/json.h"
#include "services/ringer/app_client_ringer.h"

namespace {

int RingingMode(const char* mode)
{
    static const char* const modes[] = {"AudioOnly", "AllowVibrate", "OnlyBaseStation", "WithBaseStation"};
    for (int i = 0; i < 4; i++)
        if (mode && strcmp(mode, modes[i]) == 0) return i;
    return 0;
}

}  // namespace

AppClientRingerSession::AppClientRingerSession(AppClientRinger* service, IWebserverPlugin* plugin, IRingerIo* ringerIo)
    : AppWebsocket(plugin, service, nullptr), ringerIo(ringerIo), service(service)
{
    InstanceLogPrintf(log, 1, "AppClientRingerSession(%p)::AppClientRingerSession", this);
}

AppClientRingerSession::~AppClientRingerSession()
{
    InstanceLogPrintf(log, 1, "AppClientRingerSession(%p)::~AppClientRingerSession", this);
    delete devicesContext;
    delete ringtonesContext;
    delete tonesContext;
    service->RemoveSession(this);
}

const char* AppClientRingerSession::LoginPassword()
{
    return service->Password();
}

void AppClientRingerSession::AppWebsocketClosed()
{
    InstanceLogPrintf(log, 1, "AppClientRingerSession(%p)::AppWebsocketClosed", this);
    delete this;
}

QueryContext* AppClientRingerSession::Context(QueryContext*& stored, const char* src, const char* app)
{
    if (stored && (stored->src == nullptr ? src == nullptr : src && strcmp(stored->src, src) == 0)) return stored;
    delete stored;
    stored = new QueryContext(this, src, app);
    return stored;
}

void AppClientRingerSession::AppWebsocketMessage(json_io& msg, u16 base, const char* mt, const char* src)
{
    InstanceLogPrintf(log, 1, "AppClientRingerSession(%p)::AppWebsocketMessage msg=%s app=%s src=%s sip=%s", this, mt,
                      GetApp() ? GetApp() : "", src ? src : "", GetSip() ? GetSip() : "");
    const char* app = msg.get_string(base, "app");
    const char* device = msg.get_string(base, "device");
    if (!strcmp(mt, "QueryDevices")) {
        ringerIo->QueryDevices(Context(devicesContext, src, app));
    } else if (!strcmp(mt, "QueryRingtones")) {
        ringerIo->QueryRingtones(Context(ringtonesContext, src, app));
    } else if (!strcmp(mt, "QueryNotificationTones")) {
        ringerIo->QueryNotificationTones(Context(tonesContext, src, app));
    } else if (!strcmp(mt, "StartRinging")) {
        if (IRingerIo* target = service->RingingTarget())
            target->RingtoneStart(device, RingingMode(msg.get_string(base, "mode")), msg.get_string(base, "ringtone"));
    } else if (!strcmp(mt, "StopRinging")) {
        if (IRingerIo* target = service->RingingTarget()) target->RingtoneStop(device);
    } else if (!strcmp(mt, "PlayNotificationTone")) {
        if (IRingerIo* target = service->RingingTarget())
            target->NotificationTonePlay(device, RingingMode(msg.get_string(base, "mode")), msg.get_string(base, "tone"));
    } else if (!strcmp(mt, "SelectDevice")) {
        ringerIo->SelectDevice(app, device);
    } else if (!strcmp(mt, "SelectRingtone")) {
        ringerIo->SelectRingtone(app, msg.get_string(base, "ident"));
    }
    AppWebsocketMessageComplete();
}
