#pragma once
// The user side of a web-server plug-in and the provider that makes plug-ins. The web server
// and its plug-ins live outside this program; a service that serves websockets is the plug-in's
// user. Everything runs on the loop thread.
#include "services/websocket/websocket.h"

class IInstanceLog;
class IoMux;
class ISocketProvider;

class UWebserverPlugin {
public:
    virtual ~UWebserverPlugin() {}
    // The answer to IWebserverPlugin::Close; closed: the plug-in may be deleted.
    virtual void WebserverPluginClose(IWebserverPlugin* plugin, int reason, bool closed) = 0;
    // A plain HTTP request (method 1 GET, 2 POST).
    virtual void WebserverPluginHttpListenResult(IWebserverPlugin* plugin, int method, const char* data)
    {
        plugin->Cancel(16);
    }
    virtual void WebserverPluginRequest(IWebserverPlugin* plugin, const char* path) { plugin->Cancel(16); }
    // A websocket on path: the user accepts it by making a session (IWebserverPlugin::WebsocketAccept)
    // or refuses it with IWebserverPlugin::Cancel (18).
    virtual void WebserverWebsocketListenResult(IWebserverPlugin* plugin, const char* path, const char* host,
                                                const char* origin) = 0;
    virtual void WebserverPluginReserved1(IWebserverPlugin* plugin) {}
    virtual void WebserverPluginReserved2(IWebserverPlugin* plugin) {}
    virtual void WebserverPluginReserved3(IWebserverPlugin* plugin) {}
    virtual void WebserverPluginReserved4(IWebserverPlugin* plugin) {}
    // Not served by the services of this program: a plug-in never asks them.
    virtual void WebserverPluginRequestUserPassword(IWebserverPlugin* plugin, const char* user);
    virtual void WebserverPluginReserved5(IWebserverPlugin* plugin) {}
};

class IWebserverPluginProvider {
public:
    virtual ~IWebserverPluginProvider() {}
    virtual IWebserverPlugin* Create(IoMux* mux, ISocketProvider* localSockets, UWebserverPlugin* user,
                                     const char* webserver, const char* webserverPath, IInstanceLog* log) = 0;
};
