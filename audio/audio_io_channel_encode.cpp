// Send side of the audio channel: frames at the capture rate, cut into codec chunks, encoded
// into packets of the packet time and handed to the user as RTP payloads.
#include <opus/opus.h>

#include <cstring>

#include "audio/audio_io_channel.h"
#include "audio/g711.h"
#include "audio/rate_convert.h"
#include "sdk/common/log/debug.h"

namespace {

inline i16 Double(i16 s)
{
    return s < -16384 ? -32768 : s >= 16384 ? 32767 : i16(2 * s);
}

}  // namespace

unsigned AudioIoChannel::ChunkSize() const
{
    const unsigned perMs8 = captureRate / 8000;
    if (G729Codec() || OpusCodec()) return perMs8 * 80;  // 10 ms
    const unsigned d = captureRate / 1000 * unsigned(packetMs);
    const unsigned rest = d > accumulated ? d - accumulated : 0;
    return perMs8 * 160 < rest ? perMs8 * 160 : rest;
}

void AudioIoChannel::SendFrame(const i16* samples)
{
    if (!codecsReady || coder == 0 || packetMs == 0) return;
    const unsigned total = frameSamples8k * captureRate / 8000;
    unsigned in = 0;
    i16 chunk[320];
    for (unsigned e = ChunkSize(); e > 0 && staged + (total - in) >= e; e = ChunkSize()) {
        const unsigned fromStage = staged < e ? staged : e;
        memcpy(chunk, staging, fromStage * sizeof(i16));
        memmove(staging, staging + fromStage, (staged - fromStage) * sizeof(i16));
        staged -= fromStage;
        memcpy(chunk + fromStage, samples + in, (e - fromStage) * sizeof(i16));
        in += e - fromStage;
        const bool ended = EncodeChunk(chunk, e);
        accumulated += e;
        if (accumulated >= captureRate / 1000 * unsigned(packetMs) || ended) FinishPacket();
    }
    memcpy(staging + staged, samples + in, (total - in) * sizeof(i16));
    staged += total - in;
}

bool AudioIoChannel::EncodeChunk(const i16* chunk, unsigned e)
{
    i16 pcm[640];
    const unsigned k = ConvertRate(captureRate, codecRate, &upSend, &downSend, chunk, e, pcm);
    if (G729Codec()) {
        i16 doubled[g729::kFrame];
        for (unsigned i = 0; i < g729::kFrame; i++) doubled[i] = Double(pcm[i]);
        G729SerialFrame serial;
        G729Encode(&g729Encoder, doubled, serial);
        const int bytes = G729SerialToOctets(serial, packet + packetLen);
        packetLen += unsigned(bytes);
        // A SID frame or one not transmitted ends the packet.
        return bytes != 10;
    }
    if (OpusCodec()) {
        for (unsigned i = 0; i < k; i++) opusPcm[opusPcmCount + i] = Double(pcm[i]);
        opusPcmCount += k;
        return false;
    }
    u8* p = packet + packetLen;
    if (speech == SpeechCoder::G722) {
        // Doubled like every other codec's input: the G.722 coder works at full scale. The
        // chunk is coded as one block (the same as pair by pair, without a call per pair).
        for (unsigned i = 0; i < k; i++) pcm[i] = Double(pcm[i]);
        p += G722Encode(pcm, p, i32(k & ~1u), &g722Encoder);
    } else if (speech == SpeechCoder::ULaw) {
        const G711Tables& t = G711();
        for (unsigned i = 0; i < k; i++) *p++ = G711ULawEncode(t, pcm[i]);
    } else {
        const G711Tables& t = G711();
        for (unsigned i = 0; i < k; i++) *p++ = G711ALawEncode(t, pcm[i]);
    }
    packetLen = unsigned(p - packet);
    return false;
}

void AudioIoChannel::FinishPacket()
{
    if (OpusCodec()) {
        if (opusPcmCount && opusEncoder) {
            const opus_int32 bytes =
                opus_encode(opusEncoder, opusPcm, int(opusPcmCount), opusPacket, opus_int32(kOpusPacketBytes));
            if (bytes < 1) {
                Debug::Instance()->Printf("Opus encode error %s", opus_strerror(bytes));
            } else {
                user->MediaIoRtpSend(opusPacket, size_t(bytes), timestamp, 0, false);
                packetsSent++;
            }
        }
        opusPcmCount = 0;
    } else if (packetLen) {
        user->MediaIoRtpSend(packet, packetLen, timestamp, 0, false);
        packetsSent++;
    }
    packetLen = 0;
    timestamp += accumulated / (captureRate / 8000) * tsScale;
    accumulated = 0;
}
