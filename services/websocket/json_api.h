#pragma once
// API handlers of a session: messages with an "api" member go to the handler of that name, which
// answers through the session's IJsonApiConnection. Handlers and their providers are made
// outside this program.
#include <cstddef>

#include "sdk/common/base/types.h"

class json_io;
class IJsonApiConnection;

class UJsonApi {
public:
    virtual const char* Name() = 0;
    virtual void Message(json_io& msg, u16 base, const char* mt, const char* src) = 0;
    // One send of the handler completed.
    virtual void SendResult() = 0;
    // The session is gone.
    virtual void Closed() = 0;

    // Sends of this handler whose completion is still to come; kept by the session.
    u32 pendingSends = 0;

protected:
    ~UJsonApi() = default;
};

class JsonApiProvider {
public:
    virtual UJsonApi* CreateJsonApi(IJsonApiConnection* connection) = 0;
    virtual const char* Name() = 0;

    JsonApiProvider* next = nullptr;

protected:
    ~JsonApiProvider() = default;
};

class IJsonApiConnection {
public:
    virtual ~IJsonApiConnection() {}
    virtual void RegisterJsonApi(UJsonApi* api) = 0;
    virtual void UnRegisterJsonApi(UJsonApi* api) = 0;
    // buffer receives the encoded text. With api the completion goes to it.
    virtual void JsonApiMessageSend(json_io& msg, char* buffer, UJsonApi* api) = 0;
    virtual void JsonApiMessageSendText(const char* text, UJsonApi* api) = 0;
    // The handler has finished the message it was given.
    virtual void JsonApiMessageComplete() = 0;
    virtual bool ApiAllowed() = 0;
    virtual const char* GetDomain() = 0;
    virtual const char* GetSip() = 0;
    virtual const char* GetDn() = 0;
    virtual const char* GetGuid() = 0;
    virtual const char* GetApp() = 0;
    virtual const char* GetInfo() = 0;
    // RC4 under seed ":" session key, as lower-case hexadecimal; 2 * strlen(plain) < outSize.
    virtual void AppWebsocketEncrypt(const char* seed, const char* plain, char* out, size_t outSize) = 0;
    // The reverse; strlen(hex) / 2 < outSize.
    virtual void AppWebsocketDecrypt(const char* seed, const char* hex, char* out, size_t outSize) = 0;
    // Hexadecimal SHA-256 of a ":" session key ":" b; outSize > 64.
    virtual void AppWebsocketHash(const char* a, const char* b, char* out, size_t outSize) = 0;
};
