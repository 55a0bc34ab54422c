#pragma once
// The audio codec channel: one coded audio stream of a call. Towards the network it takes one
// frame of microphone audio per frame period, brings it to the codec rate, encodes it and
// hands RTP payloads to its UMediaIoChannel user; towards the loudspeaker it orders received
// payloads in its jitter buffer, decodes or conceals one unit at a time and keeps the result at
// the playback rate (for the speaker mix) and at the capture rate (for the conference mix of
// the other channels). G.711 A-law and mu-law with concealment, G.729 Annex A/B, G.722 and
// Opus; other codec numbers stay silent.
//
// Samples are 16-bit at half scale. Core thread only; nothing is allocated per frame.
#include <memory>

#include "audio/jitter_buffer.h"
#include "media/codec_facts.h"
#include "media/codecs/g711_plc.h"
#include "media/codecs/g722.h"
#include "media/codecs/g729.h"
#include "media/codecs/resampler.h"
#include "media_io/media_io_channel.h"

struct OpusDecoder;
struct OpusEncoder;
class IAudioIoChannel;

// What a channel tells the audio service that owns it.
class AudioIoChannelService {
public:
    // The channel opened; the service initialises it with the device rates.
    virtual void ChannelOpened(IAudioIoChannel* channel) = 0;
    virtual void ChannelClosed(IAudioIoChannel* channel) = 0;
    // The channel is being deleted.
    virtual void ChannelDestroyed(IAudioIoChannel* channel) = 0;

protected:
    ~AudioIoChannelService() = default;
};

class IAudioIoChannel : public IMediaIoChannel {
public:
    // service may be null: the channel then initialises its codecs itself on Open.
    static IAudioIoChannel* Create(AudioIoChannelService* service, UMediaIoChannel* user);

    // Codec number, silence compression (G.729 Annex B), packet time, the frame length in 8 kHz
    // samples, the largest frame, and the device rates (8000 or 16000). flag is not used.
    virtual void Initialize(int coder, bool sc, int packetizationMs, unsigned frameSamples8k,
                            unsigned maxFrameSamples, unsigned playbackRate, unsigned captureRate, int flag) = 0;
    // Makes the next frame available; true when a received payload was decoded for it.
    virtual bool ReceiveFrame() = 0;
    // The current frame at the playback rate and at the capture rate.
    virtual const i16* GetReceiveSamples() = 0;
    virtual const i16* GetReceiveSamplesCodecRate() = 0;
    // Encodes one frame of frameSamples8k x capture rate / 8000 samples.
    virtual void SendFrame(const i16* samples) = 0;
};

// Packet time actually used for a codec and a requested one, in ms.
int AudioPacketTime(int coder, int packetizationMs);

class AudioIoChannel : public IAudioIoChannel, public UJitterBuffer {
public:
    AudioIoChannel(AudioIoChannelService* service, UMediaIoChannel* user);
    ~AudioIoChannel() override;

    void Open() override;
    void RtpRecv(const u8* data, size_t len, u32 timestamp, int sequenceDifference, bool marker) override;
    void Close() override;
    void Initialize(int coder, bool sc, int packetizationMs, unsigned frameSamples8k, unsigned maxFrameSamples,
                    unsigned playbackRate, unsigned captureRate, int flag) override;
    bool ReceiveFrame() override;
    const i16* GetReceiveSamples() override;
    const i16* GetReceiveSamplesCodecRate() override;
    void SendFrame(const i16* samples) override;
    void JitterBufferOutput(IJitterBuffer* source, const u8* data, int len) override;

    // Receive buffers hold the unread rest of a frame and one unit: with frames and units of at
    // most 240 8 kHz samples (30 ms), at most 960 samples at 16 kHz.
    static constexpr unsigned kMaxFrameSamples8k = 240;
    static constexpr unsigned kReceiveCapacity = 4 * kMaxFrameSamples8k;
    static constexpr unsigned kOpusDecodeSamples = 1920;
    static constexpr unsigned kOpusPacketBytes = 4000;  // beyond the 3828 an Opus packet can take
    static constexpr unsigned kPacketBytes = 2400;      // 300 ms of a byte-per-sample codec

private:
    void InitCodecs();
    bool OpusCodec() const { return speech == SpeechCoder::Opus; }
    bool G729Codec() const { return speech == SpeechCoder::G729; }
    // Decoding one unit into `decoded` (n samples at the codec rate).
    void DecodeReceived(const u8* data, unsigned len, unsigned n);
    void Conceal(unsigned n);
    void OpusDecode(const u8* data, int len, unsigned n);
    void HalveInto(const i16* in, unsigned n);
    // The decoded unit at the rates of both receive buffers.
    void Deliver(unsigned n);
    // Send side.
    unsigned ChunkSize() const;
    bool EncodeChunk(const i16* samples, unsigned count);
    void FinishPacket();

    AudioIoChannelService* service;
    UMediaIoChannel* user;
    jitter_buffer jitter;

    int coder = 0;
    SpeechCoder speech = SpeechCoder::ALaw;
    u8 sc = 0;
    unsigned frameSamples8k = 160;
    unsigned maxFrameSamples = 960;
    unsigned captureRate = 8000;
    unsigned playbackRate = 8000;
    unsigned codecRate = 8000;
    int packetMs = 0;
    unsigned tsScale = 1;
    unsigned lossWindow = 2080;
    unsigned unit = 0;
    u8 open = 0;
    u8 openRequested = 0;
    u8 codecsReady = 0;  // the codecs were initialised for the configuration in use

    i16 receiveA[kReceiveCapacity];
    i16 receiveB[kReceiveCapacity];
    unsigned fillA = 0, readA = 0, fillB = 0, readB = 0;
    i16* outA = nullptr;  // where JitterBufferOutput puts the next unit
    i16* outB = nullptr;
    i16 decoded[480];     // one unit at the codec rate

    i16 opusDecoded[kOpusDecodeSamples];
    int opusCount = 0;       // decoded samples in opusDecoded
    unsigned opusUsed = 0;   // of which handed out
    u32 lostUnits = 0;
    u32 lostTotal = 0;

    G729DecoderState g729Decoder;
    G722DecoderState g722Decoder;
    G711PlcState plc;
    ResamplerUpState upPlayback, upCapture, upSend;
    ResamplerDownState downPlayback, downCapture, downSend;

    i16 staging[320];
    unsigned staged = 0;
    unsigned accumulated = 0;
    u8 packet[kPacketBytes];
    unsigned packetLen = 0;
    i16 opusPcm[960];
    unsigned opusPcmCount = 0;
    u8 opusPacket[kOpusPacketBytes];
    u32 timestamp = 0;
    u32 packetsSent = 0;
    G729EncoderState g729Encoder;
    G722State g722Encoder;
    std::unique_ptr<u8[]> opusDecoderMemory;
    std::unique_ptr<u8[]> opusEncoderMemory;
    OpusDecoder* opusDecoder = nullptr;
    OpusEncoder* opusEncoder = nullptr;
};
