#include "media/session/srtp_keys.h"

#include "media/srtp/srtp.h"

bool SrtpSessionsFromDtls(const byte* material, const char* profile, bool server, ISrtpSession** transmit,
                          ISrtpSession** receive)
{
    const byte* clientKey = material;
    const byte* serverKey = material + 16;
    const byte* clientSalt = material + 32;
    const byte* serverSalt = material + 46;
    ISrtpSession* ofServer = ISrtpSession::Create(serverKey, serverSalt, profile);
    ISrtpSession* ofClient = ISrtpSession::Create(clientKey, clientSalt, profile);
    if (!ofServer || !ofClient) {
        delete ofServer;
        delete ofClient;
        *transmit = *receive = nullptr;
        return false;
    }
    *transmit = server ? ofServer : ofClient;
    *receive = server ? ofClient : ofServer;
    return true;
}
