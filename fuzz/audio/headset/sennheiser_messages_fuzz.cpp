// The EPOS/Sennheiser provider's reading of the service's messages: any bytes, in two chunks cut
// where the first byte says, into a logged-in provider with a headset and calls; the reading must
// stay inside its buffer and every reply must be a message it could send.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "audio/headset/epos/sennheiser_headset_provider.h"
#include "audio/headset/hook_keys.h"

namespace {

class QuietUser : public UHeadsetProvider {
public:
    void HookKeyReceived(const char*, u8) override {}
    void CloseHeadsetProviderComplete(IHeadsetProvider*) override {}
    void EventsPending(IHeadsetProvider*, bool) override {}
    void TcpSocketConnect(IHeadsetProvider*, HeadsetAddress, u16) override {}
    void TcpSocketSend(IHeadsetProvider*, const void* data, size_t len) override
    {
        if (len < 3 || memcmp(data, "\xEF\xBB\xBF<?xml", 8) != 0 || len > SennheiserHeadsetProvider::bufferSize)
            __builtin_trap();
    }
    void TcpSocketShutdown(IHeadsetProvider*) override {}
};

void Feed(SennheiserHeadsetProvider& p, const std::string& text)
{
    p.TcpSocketRecvResult(text.data(), text.size());
}

std::string Message(const char* type, const char* fields)
{
    return std::string("<") + type + ">" + fields + "</" + type + ">";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietUser user;
    auto p = std::make_unique<SennheiserHeadsetProvider>();
    p->Initialize(&user);
    Feed(*p, Message("EvtSocketConnected", ""));
    Feed(*p, Message("AckEstablishConnection", "<SFID>7</SFID>"));
    Feed(*p, Message("AckSFLoggedIn", ""));
    Feed(*p, Message("EvtHeadsetConnected", "<HeadsetPath>USB\\VID_1395&amp;PID_A012</HeadsetPath><HeadsetName>EPOS</HeadsetName>"));
    p->StartHookDevice("EPOS");
    p->SendHookKey("EPOS", KEY_INCALL, 1, "100", "Ann");
    p->SendHookKey("EPOS", KEY_OFFHOOK, 2, "200", "Bob");
    size_t cut = size ? data[0] % (size + 1) : 0;
    if (size) {
        data++;
        size--;
        if (cut > size) cut = size;
    }
    p->TcpSocketRecvResult(data, cut);
    p->TcpSocketRecvResult(data + cut, size - cut);
    p->Close();
    return 0;
}
