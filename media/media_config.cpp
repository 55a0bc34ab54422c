#include "media/media_config.h"

#include <cstdlib>

#include "sdk/common/text/str_dup.h"

namespace {

void freeText(char*& s)
{
    free(s);
    s = nullptr;
}

} // namespace

IceCandidate::IceCandidate()
    : addr(nullptr), r_addr(nullptr), rtp(0), rtcp(0), r_rtp(0), r_rtcp(0), rtp_prio(0), rtcp_prio(0), type(0),
      foundation(nullptr)
{
}

IceCandidate::~IceCandidate()
{
    free(addr);
    free(r_addr);
    free(foundation);
}

Codec::Codec()
    : coder(0), number(0), xmit(0), recv(0), rate(0), addr(nullptr), port(0), mcAddr(nullptr), mcPort(0), flags(0),
      pt(0)
{
}

Codec::~Codec()
{
    free(addr);
    free(mcAddr);
}

MediaIceConfig::MediaIceConfig()
    : fingerprint(nullptr), usr(nullptr), pwd(nullptr), reserved1(nullptr), reserved2(nullptr), rtcpMux(0), count(0)
{
}

void MediaIceConfig::Destroy()
{
    freeText(fingerprint);
    freeText(usr);
    freeText(pwd);
    freeText(reserved1);
    freeText(reserved2);
    while (IceCandidate* c = candidates.first) delete c;
}

MediaConfig::MediaConfig()
    : type(0), addr(nullptr), port(0), ice(nullptr), mcAddr(nullptr), mcPort(0), dtmfPt(0), remoteDtmfPt(0)
{
}

void MediaConfig::Destroy()
{
    if (ice) {
        ice->Destroy();
        delete ice;
        ice = nullptr;
    }
    while (Codec* c = codecs.first) delete c;
    freeText(addr);
    freeText(mcAddr);
}

MediaChannelError::MediaChannelError(int code, const char* errorText, const char* src)
    : code(code), errorText(str_dup(errorText)), src(str_dup(src))
{
}

MediaTurnError::MediaTurnError()
    : code(0), errorText(nullptr), src(nullptr), server(nullptr), address(nullptr), port(0)
{
}

void MediaTurnError::Set(int code, const char* errorText, const char* src, const char* server, const char* address,
                         int port)
{
    this->code = code;
    this->errorText = str_dup(errorText);
    this->src = str_dup(src);
    this->server = str_dup(server);
    this->address = str_dup(address);
    this->port = port;
}

void MediaTurnError::Clear()
{
    freeText(errorText);
    freeText(src);
    freeText(server);
    freeText(address);
}
