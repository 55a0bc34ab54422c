#include "services/websocket/webserver_plugin.h"

#include "sdk/common/log/debug.h"

void UWebserverPlugin::WebserverPluginRequestUserPassword(IWebserverPlugin* plugin, const char* user)
{
    Debug::Instance()->Printf("UWebserverPlugin::WebserverPluginRequestUserPassword() not implemented!");
}
