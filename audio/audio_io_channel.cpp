#include "audio/audio_io_channel.h"

#include <opus/opus.h>

#include <cstring>

#include "sdk/common/log/debug.h"

namespace {

unsigned DeviceRate(unsigned rate, const char* which)
{
    if (rate == 8000 || rate == 16000) return rate;
    Debug::Instance()->Printf("AudioIoChannel::Initialize %s rate %u not supported, using 8000", which, rate);
    return 8000;
}

}  // namespace

int AudioPacketTime(int coder, int packetizationMs)
{
    const PacketTimeLimits t = SpeechFactsOf(coder).packetMs;
    int ms = packetizationMs < t.minimum ? t.minimum : packetizationMs > t.maximum ? t.maximum : packetizationMs;
    return ms - ms % t.step;
}

IAudioIoChannel* IAudioIoChannel::Create(AudioIoChannelService* service, UMediaIoChannel* user)
{
    return new AudioIoChannel(service, user);
}

AudioIoChannel::AudioIoChannel(AudioIoChannelService* service, UMediaIoChannel* user)
    : service(service), user(user), jitter(this), receiveA{}, receiveB{}
{
    // The coder memory is taken once here, so that (re)initialising never allocates.
    opusDecoderMemory = std::make_unique<u8[]>(size_t(opus_decoder_get_size(1)));
    opusEncoderMemory = std::make_unique<u8[]>(size_t(opus_encoder_get_size(1)));
}

AudioIoChannel::~AudioIoChannel()
{
    if (open) {
        open = 0;
        if (service) service->ChannelClosed(this);
    }
    if (service) service->ChannelDestroyed(this);
}

void AudioIoChannel::Open()
{
    openRequested = 1;
    if (open) return;
    open = 1;
    if (service) service->ChannelOpened(this);
    else InitCodecs();
}

void AudioIoChannel::RtpRecv(const u8* data, size_t len, u32 timestamp, int sequenceDifference, bool marker)
{
    if (coder == 0) return;
    jitter.PacketIn(data, len, timestamp);
}

void AudioIoChannel::Close()
{
    openRequested = 0;
    if (!open) return;
    open = 0;
    if (service) service->ChannelClosed(this);
}

void AudioIoChannel::Initialize(int coder, bool sc, int packetizationMs, unsigned frameSamples8k,
                                unsigned maxFrameSamples, unsigned playbackRate, unsigned captureRate, int flag)
{
    this->coder = coder;
    this->sc = sc ? 1 : 0;
    // The receive and staging buffers are sized for frames of up to 30 ms.
    this->frameSamples8k = frameSamples8k > kMaxFrameSamples8k ? kMaxFrameSamples8k : frameSamples8k;
    this->maxFrameSamples = maxFrameSamples;
    this->playbackRate = DeviceRate(playbackRate, "playback");
    this->captureRate = DeviceRate(captureRate, "capture");
    lossWindow = 2 * maxFrameSamples + 160;
    const CodecFacts& facts = SpeechFactsOf(coder);
    speech = facts.coder;
    codecRate = facts.codecRate;
    tsScale = facts.tsScale;
    packetMs = AudioPacketTime(coder, packetizationMs);
    codecsReady = 0;
    if (open) InitCodecs();
}

void AudioIoChannel::InitCodecs()
{
    packetsSent = 0;
    staged = 0;
    accumulated = 0;
    packetLen = 0;
    opusPcmCount = 0;
    fillA = readA = fillB = readB = 0;
    opusCount = 0;
    opusUsed = 0;
    lostUnits = 0;
    G711PlcInit(&plc);
    unit = jitter.Configure(coder, packetMs, frameSamples8k, 0, maxFrameSamples / 160 * 20, lossWindow / 160 * 20);
    // A unit beyond the receive buffers' room (a caller's unit of another size) plays silence.
    if (unit > kMaxFrameSamples8k) unit = 0;
    ResamplerUpInit(&upPlayback, 0);
    ResamplerUpInit(&upCapture, 0);
    ResamplerUpInit(&upSend, 0);
    ResamplerDownInit(&downPlayback, 0);
    ResamplerDownInit(&downCapture, 0);
    ResamplerDownInit(&downSend, 0);

    opusDecoder = nullptr;
    opusEncoder = nullptr;
    if (G729Codec()) {
        G729DecoderInit(&g729Decoder);
        G729EncoderInit(&g729Encoder, sc);
    } else if (speech == SpeechCoder::G722) {
        G722DecoderInit(&g722Decoder, false);
        G722EncoderInit(&g722Encoder);
    } else if (OpusCodec()) {
        OpusDecoder* d = reinterpret_cast<OpusDecoder*>(opusDecoderMemory.get());
        int err = opus_decoder_init(d, opus_int32(codecRate), 1);
        if (err != OPUS_OK) Debug::Instance()->Printf("Opus decoder initialization failed %s", opus_strerror(err));
        else opusDecoder = d;
        OpusEncoder* e = reinterpret_cast<OpusEncoder*>(opusEncoderMemory.get());
        err = opus_encoder_init(e, opus_int32(codecRate), 1, OPUS_APPLICATION_VOIP);
        if (err != OPUS_OK) {
            Debug::Instance()->Printf("Opus encoder initialization failed %s", opus_strerror(err));
        } else {
            opusEncoder = e;
            err = opus_encoder_ctl(e, OPUS_SET_COMPLEXITY(5));
            if (err != OPUS_OK) Debug::Instance()->Printf("Opus encoder set complexity failed %s", opus_strerror(err));
        }
    }
    codecsReady = 1;
}

bool AudioIoChannel::ReceiveFrame()
{
    const unsigned a = frameSamples8k * playbackRate / 8000;
    const unsigned b = frameSamples8k * captureRate / 8000;
    if (readA + a <= fillA) {
        readA += a;
        readB += b;
        return false;
    }
    if (!codecsReady || unit == 0) {
        // Nothing to pull units from: a frame of silence.
        memset(receiveA, 0, a * sizeof(i16));
        memset(receiveB, 0, b * sizeof(i16));
        fillA = readA = a;
        fillB = readB = b;
        return false;
    }
    fillA -= readA;
    fillB -= readB;
    memmove(receiveA, receiveA + readA, fillA * sizeof(i16));
    memmove(receiveB, receiveB + readB, fillB * sizeof(i16));
    bool received = false;
    while (fillA < a) {
        outA = receiveA + fillA;
        outB = receiveB + fillB;
        if (jitter.PacketOut(false)) received = true;
        fillA += unit * playbackRate / 8000;
        fillB += unit * captureRate / 8000;
    }
    outA = outB = nullptr;
    readA = a;
    readB = b;
    return received;
}

const i16* AudioIoChannel::GetReceiveSamples()
{
    const unsigned a = frameSamples8k * playbackRate / 8000;
    return readA >= a ? receiveA + readA - a : receiveA;
}

const i16* AudioIoChannel::GetReceiveSamplesCodecRate()
{
    const unsigned b = frameSamples8k * captureRate / 8000;
    return readB >= b ? receiveB + readB - b : receiveB;
}
