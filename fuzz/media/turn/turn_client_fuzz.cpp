// The TURN client takes the answers of a server it cannot trust. The input drives a client
// through its states: each step is a control byte and its operands, either a call of the
// channel (timer, bind, data, reset, release, TCP events) or an answer of the server. An answer
// may be given the transaction of the client's latest request and a MESSAGE-INTEGRITY made with
// its key, so that the fuzzer reaches the paths behind the checks. Whatever the answers, every
// message the client sends must be a whole request or a ChannelData frame of a channel it may
// use.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/stun/stun_wire.h"
#include "media/stun/turn_message.h"
#include "media/turn/turn.h"
#include "sdk/common/loop/iomux.h"

namespace {

const char* const kUser = "user";
const char* const kPassword = "pass";

class Input {
public:
    Input(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::vector<byte> Bytes(size_t n)
    {
        n = n < size - at ? n : size - at;
        std::vector<byte> b(data + at, data + at + n);
        at += n;
        return b;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

bool IsRequest(const byte* m, int len)
{
    if (len < 20 || GetBe16(m + 2) != len - 20) return false;
    u16 type = GetBe16(m);
    return type == TURN_ALLOCATE_REQUEST || type == TURN_REFRESH_REQUEST || type == TURN_CHANNEL_BIND_REQUEST;
}

class Channel : public TurnUser {
public:
    void TurnSend(void*, const byte* data, int len) override
    {
        if (IsRequest(data, len)) {
            last.assign(data, data + len);
            return;
        }
        // ChannelData: a channel of the table, the length of the data, padding over TCP only.
        if (len < 4) abort();
        u16 channel = GetBe16(data), n = GetBe16(data + 2);
        if (channel < TURN_FIRST_CHANNEL || channel >= TURN_FIRST_CHANNEL + turn->Peers().size()) abort();
        if (len != 4 + n && len != 4 + ((n + 3) & ~3)) abort();
    }
    void TurnTimerStart(void*, unsigned) override {}
    void TurnTimerStop(void*) override {}
    void TurnAllocated(void*) override {}
    void TurnReleased(void*) override {}
    // Every other time, so that both answers to a 437 are walked.
    bool TurnNewLocalPort(void*) override { return (moves++ & 1) == 0; }
    void turnFailed(void*, int, const char* text) override
    {
        if (!text) abort();
    }

    unsigned moves = 0;

    // The realm of the latest request, for the key of an answer's integrity.
    std::vector<char> RealmOfLast() const
    {
        std::vector<char> realm;
        if (last.size() < 20) return realm;
        StunAttrReader a(last.data(), last.size());
        while (a.Next() > 0)
            if (a.type == TURN_ATTR_REALM) realm.assign(a.value, a.value + a.length);
        return realm;
    }

    Turn* turn = nullptr;
    std::vector<byte> last;
};

// An answer from the input: with bit 0x08 the latest request's transaction, with 0x10 the
// length field made right, with 0x20 a MESSAGE-INTEGRITY appended with the client's key.
std::vector<byte> Answer(Input& in, uint8_t control, const Channel& channel)
{
    size_t n = in.Byte();
    std::vector<byte> m = in.Bytes(n);
    if (m.size() < 20) return m;
    if ((control & 0x08) && channel.last.size() >= 20) memcpy(m.data() + 4, channel.last.data() + 4, 16);
    if (control & 0x20) {
        m.resize(m.size() & ~(size_t)3);
        std::vector<char> realm = channel.RealmOfLast();
        byte key[16];
        TurnLongTermKey(key, kUser, (int)strlen(kUser), realm.data(), (int)realm.size(), kPassword,
                        (int)strlen(kPassword));
        size_t o = m.size();
        m.resize(o + 24);
        PutBe16(m.data() + o, STUN_ATTR_MESSAGE_INTEGRITY);
        PutBe16(m.data() + o + 2, STUN_HMAC_SIZE);
        StunHmac(m.data(), o, (u16)(o - 20 + 24), 0, key, sizeof(key), m.data() + o + 4);
    }
    if (control & 0x10) PutBe16(m.data() + 2, (u16)(m.size() - 20));
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static IoMux* loop = IoMux::Create(false, 0, false);
    Input in(data, size);
    Channel channel;
    channel.SetTurnCredentials(kUser, kPassword);
    Turn* turn = new Turn(loop, nullptr, &channel, &channel, 0);
    channel.turn = turn;
    static const byte server[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
    while (in.More()) {
        uint8_t c = in.Byte();
        byte peer[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 0};
        switch (c & 7) {
        case 0: {
            std::vector<byte> m = Answer(in, c, channel);
            turn->iceTurnRecv(nullptr, server, 3478, 40000, server, m.data(), (int)m.size());
            break;
        }
        case 1: turn->TimerOnTimeout(); break;
        case 2:
            peer[15] = in.Byte();
            turn->bind(peer, (u16)(c >> 3));
            break;
        case 3: {
            peer[15] = in.Byte();
            std::vector<byte> d = in.Bytes(in.Byte());
            turn->stunSend(d.data(), (int)d.size(), peer, (u16)(c >> 3));
            break;
        }
        case 4: turn->resetPeers(); break;
        case 5: turn->releaseAllocation(); break;
        case 6:
            if (c & 8) turn->turnTcpConnecting();
            else turn->turnTcpShutdown();
            break;
        case 7: turn->startAllocation((u32)in.Byte() << 24 | (c & 0x08 ? TURN_FLAG_SLOW : 0) | 0x180); break;
        }
        loop->RunExecs();
        if (turn->State() == TurnState::Idle && !turn->Peers().empty()) abort();
    }
    delete turn;
    return 0;
}
