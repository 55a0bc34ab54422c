#pragma once
// The base of every JSON websocket session a service of this application serves to the web
// client. It owns what all sessions share: joining fragmented frames, the envelope with the
// message type "mt", keep-alive, the build check, the challenge and digest login, the session key
// with the encryption and hash helpers derived from it, the routing of "api" messages to API
// handlers, and the bookkeeping of send completions. The session class gets the rest through
// the virtual operations below.
//
// Before login only "KeepAlive", "CheckBuild", "AppChallenge", "AppLogin" and "AppCheckLogin"
// are served; anything else, binary data included, closes the websocket. The session ends with WebsocketCloseComplete,
// where the session class deletes itself (AppWebsocketClosed).
//
// No log line carries a message body, a digest, a password or the session key: after login the
// messages carry credentials of their own (TURN and ICE passwords), so lines name the message
// type and length only.
#include <cstddef>
#include <vector>

#include "sdk/common/base/types.h"
#include "sdk/common/log/instance_log.h"
#include "services/websocket/app_login.h"
#include "services/websocket/json_api.h"
#include "services/websocket/websocket.h"

class json_io;

class AppWebsocket : public UWebsocket, public IJsonApiConnection {
public:
    // With a plug-in, takes the websocket it has pending.
    AppWebsocket(IWebserverPlugin* plugin, IInstanceLog* log, JsonApiProvider* apiProviders);
    ~AppWebsocket() override;

    // UWebsocket
    void WebsocketConnectComplete(IWebsocket* ws) override;
    void WebsocketSendResult(IWebsocket* ws) override;
    void WebsocketRecvResult(IWebsocket* ws, char* buffer, size_t length, bool text, bool more) override;
    char* WebsocketRecvBuffer(size_t length) override;
    void WebsocketFreeBuffer(char* buffer) override;
    void WebsocketCloseComplete(IWebsocket* ws) override;

    // The session class's part.
    virtual bool AcceptUser(const char* user) { return true; }
    virtual const char* LoginPassword() { return nullptr; }
    virtual const char* DomainPassword(const char* domain) { return nullptr; }
    virtual const char* ServiceDomain() { return nullptr; }
    // A message for the session; it answers and calls AppWebsocketMessageComplete.
    virtual void AppWebsocketMessage(json_io& msg, u16 base, const char* mt, const char* src) = 0;
    // The data is freed on return; the session calls AppWebsocketMessageComplete.
    virtual void AppWebsocketBinaryMessage(const void* data, size_t length) {}
    virtual void AppInfo(const char* app, json_io& out, u16 base) {}
    virtual void ServiceInfo(const char* app, json_io& out, u16 base) {}
    virtual const char* DeviceApp(const char* app) { return nullptr; }
    // No password known yet: the session looks it up and completes the login itself.
    virtual void RequestLoginPassword(json_io& msg, u16 infoBase) {}
    // False: the session arms the next receive itself later.
    virtual bool AppWebsocketLoginComplete(json_io& msg, u16 infoBase) { return true; }
    virtual void AppWebsocketClosed() = 0;
    bool ApiAllowed() override { return true; }
    virtual void AppWebsocketSendResult() = 0;
    virtual void AppCheckLogin(const char* src, const char* app, const char* domain, const char* challenge,
                               const char* digest);
    virtual const char* BuildPath() { return nullptr; }

    // IJsonApiConnection
    void AppWebsocketEncrypt(const char* seed, const char* plain, char* out, size_t outSize) override;
    void AppWebsocketDecrypt(const char* seed, const char* hex, char* out, size_t outSize) override;
    void AppWebsocketHash(const char* a, const char* b, char* out, size_t outSize) override;
    void RegisterJsonApi(UJsonApi* api) override;
    void UnRegisterJsonApi(UJsonApi* api) override;
    void JsonApiMessageSend(json_io& msg, char* buffer, UJsonApi* api) override;
    void JsonApiMessageSendText(const char* text, UJsonApi* api) override;
    void JsonApiMessageComplete() override;
    const char* GetDomain() override { return domain; }
    const char* GetSip() override { return sip; }
    const char* GetDn() override { return dn; }
    const char* GetGuid() override { return guid; }
    const char* GetApp() override { return app; }
    const char* GetInfo() override { return info; }

    // For the session class.
    void AppWebsocketMessageSend(json_io& msg, char* buffer);
    void AppWebsocketMessageSend(const char* text);
    void AppWebsocketSendBinary(const void* data, size_t length);
    void AppWebsocketMessageComplete();

    bool LoggedIn() const { return loggedIn; }

    // Joined fragments of one message beyond this close the session.
    static constexpr size_t maxMessage = 4 * 1024 * 1024;
    // The login's info object as JSON text, terminator included; a longer one refuses the login.
    static constexpr size_t maxInfo = 10000;

protected:
    IWebsocket* websocket = nullptr;
    IInstanceLog* log;

private:
    // The message of one text frame, parsed; false when it closes the session.
    void TextMessage(char* text, size_t length);
    void Dispatch(json_io& msg, u16 root, const char* mt);
    void Fail();
    // Sends an answer built in msg; counted: its completion is a protocol answer's.
    void SendAnswer(json_io& msg, bool counted);
    void Recv();
    void CheckBuild(json_io& msg, u16 root);
    void Challenge(json_io& msg, u16 root);
    void Login(json_io& msg, u16 root);
    void CheckLogin(json_io& msg, u16 root);
    void Api(json_io& msg, u16 root, const char* mt, const char* api);
    void Info(json_io& msg, u16 root);
    void Test(json_io& msg, u16 root);
    void PbxInfo(json_io& msg, u16 root, const char* mt);
    // Whether digest is that of the current login with password; a login without an open
    // challenge never matches.
    bool DigestMatches(const char* digest, const char* password);
    void ClearIdentity();
    void PendingSend(UJsonApi* api);

    JsonApiProvider* apiProviders;
    char challenge[17] = "";
    char* pendingDigest = nullptr;
    char* info = nullptr;
    bool loggedIn = false;
    char* fragment = nullptr;
    size_t fragmentLength = 0;
    u32 sendCount = 0;
    std::vector<UJsonApi*> apiHandlers;
    char* domain = nullptr;
    char* sip = nullptr;
    char* guid = nullptr;
    char* dn = nullptr;
    char* app = nullptr;
    char sessionKey[appDigestSize] = "";
    bool appObjectIsUser = false;
};
