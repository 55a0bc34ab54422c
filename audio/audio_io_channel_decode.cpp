// Receive side of the audio channel: one unit from the jitter buffer, decoded or concealed,
// at the rates of both receive buffers.
#include <opus/opus.h>

#include <cstring>

#include "audio/audio_io_channel.h"
#include "audio/g711.h"
#include "audio/rate_convert.h"
#include "sdk/common/log/debug.h"

namespace {

// Half scale of a decoder's full-scale output.
inline i16 Halve(i16 s)
{
    return s == 32767 ? 16383 : i16((s + 1) >> 1);
}

}  // namespace

void AudioIoChannel::JitterBufferOutput(IJitterBuffer* source, const u8* data, int len)
{
    if (!outA) return;  // only while ReceiveFrame pulls
    const unsigned n = unit * codecRate / 8000;
    if (coder == 0) {
        memset(decoded, 0, n * sizeof(i16));
    } else if (data && len > 0) {
        if (lostUnits) {
            if (lostUnits <= lossWindow / unit) lostTotal += lostUnits;
            if (!G729Codec())
                Debug::Instance()->Printf("RTP lost or late %u ms all %u ms", lostUnits * unit / 8, lostTotal * unit / 8);
            lostUnits = 0;
        }
        DecodeReceived(data, unsigned(len), n);
    } else if (OpusCodec() && opusCount >= 0 && unsigned(opusCount) >= opusUsed + n) {
        // The next part of a payload that covers several units.
        memcpy(decoded, opusDecoded + opusUsed, n * sizeof(i16));
        opusUsed += n;
    } else {
        lostUnits++;
        Conceal(n);
    }
    Deliver(n);
}

void AudioIoChannel::DecodeReceived(const u8* data, unsigned len, unsigned n)
{
    if (G729Codec()) {
        G729SerialFrame serial;
        i16 out[g729::kFrame];
        G729OctetsToSerial(data, int(len), serial);
        G729Decode(&g729Decoder, serial, out);
        HalveInto(out, g729::kFrame);
        return;
    }
    if (OpusCodec()) {
        OpusDecode(data, int(len), n);
        return;
    }
    // Byte streams: one octet per unit sample. A unit with fewer octets (a frame-sized slot)
    // is concealed where the octets end.
    const unsigned m = len < unit ? len : unit;
    if (speech == SpeechCoder::G722) {
        // Halved like every other codec's output: the G.722 coder works at full scale.
        for (unsigned i = 0; i < m; i++) G722DecodeByte(&g722Decoder, 1, data[i], decoded + 2 * i);
        for (unsigned i = m; i < unit; i++) G722ConcealByte(&g722Decoder, decoded + 2 * i);
        HalveInto(decoded, 2 * unit);
        return;
    }
    const i16* table = speech == SpeechCoder::ULaw ? G711().ulawExpand : G711().alawExpand;
    for (unsigned i = 0; i < m; i++) decoded[i] = i16(table[data[i]] >> 1);
    G711PlcGoodRun(&plc, decoded, decoded, m);
    for (unsigned i = m; i < unit; i++) decoded[i] = G711PlcLostSample(&plc, 0, 0, nullptr);
}

void AudioIoChannel::Conceal(unsigned n)
{
    if (G729Codec()) {
        // An erased frame: sync word, 80 bits, all words zero.
        G729SerialFrame serial = {};
        serial[0] = g729::kSyncWord;
        serial[1] = 80;
        i16 out[g729::kFrame];
        G729Decode(&g729Decoder, serial, out);
        HalveInto(out, g729::kFrame);
    } else if (speech == SpeechCoder::G722) {
        for (unsigned i = 0; i < unit; i++) G722ConcealByte(&g722Decoder, decoded + 2 * i);
        HalveInto(decoded, 2 * unit);
    } else if (OpusCodec()) {
        OpusDecode(nullptr, 0, n);
    } else {
        for (unsigned i = 0; i < n; i++) decoded[i] = G711PlcLostSample(&plc, 0, 0, nullptr);
    }
}

void AudioIoChannel::OpusDecode(const u8* data, int len, unsigned n)
{
    if (!opusDecoder) {
        memset(decoded, 0, n * sizeof(i16));
        return;
    }
    int count;
    if (data) {
        count = opus_decode(opusDecoder, data, len, opusDecoded, int(kOpusDecodeSamples), 0);
        if (count < 0) {
            // A payload the decoder refuses is concealed like a lost one.
            Debug::Instance()->Printf("Opus decode error %s", opus_strerror(count));
            OpusDecode(nullptr, 0, n);
            return;
        }
    } else {
        // Concealment continues over the length of the last frame; the units after this one
        // play the rest of it.
        const int frame = opusCount > 0 ? opusCount : int(n);
        count = opus_decode(opusDecoder, nullptr, 0, opusDecoded, frame, 0);
        if (count < 0) count = 0;
    }
    for (int i = 0; i < count; i++) opusDecoded[i] = Halve(opusDecoded[i]);
    opusCount = count;
    const unsigned take = unsigned(count) < n ? unsigned(count) : n;
    memcpy(decoded, opusDecoded, take * sizeof(i16));
    memset(decoded + take, 0, (n - take) * sizeof(i16));
    opusUsed = n;
}

void AudioIoChannel::HalveInto(const i16* in, unsigned n)
{
    for (unsigned i = 0; i < n; i++) decoded[i] = Halve(in[i]);
}

void AudioIoChannel::Deliver(unsigned n)
{
    const unsigned count = ConvertRate(codecRate, playbackRate, &upPlayback, &downPlayback, decoded, n, outA);
    // Equal device rates: the second conversion would give the same samples.
    if (captureRate == playbackRate) memcpy(outB, outA, count * sizeof(i16));
    else ConvertRate(codecRate, captureRate, &upCapture, &downCapture, decoded, n, outB);
}
