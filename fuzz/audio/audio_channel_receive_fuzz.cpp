// The audio channel's receive path fed with coded payloads of any content, length and
// timestamp for each codec and pair of device rates, interleaved with the frame pulls that
// decode them. Every played sample of both buffers is read, so that the sanitizers see a frame
// that points outside its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "audio/audio_io_channel.h"

namespace {

const int kCoders[] = {1, 2, 3, 5, 7, 9, 22, 25, 26, 99};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint8_t setup = data[0];
    const int coder = kCoders[(setup & 15) % (sizeof(kCoders) / sizeof(kCoders[0]))];
    const unsigned playback = setup & 0x10 ? 16000 : 8000, capture = setup & 0x20 ? 16000 : 8000;
    std::unique_ptr<IAudioIoChannel> ch(IAudioIoChannel::Create(nullptr, nullptr));
    ch->Initialize(coder, false, 20 + (setup >> 6) * 20, 160, 960, playback, capture, 0);
    ch->Open();
    const unsigned a = 160 * playback / 8000, b = 160 * capture / 8000;
    size_t pos = 1;
    u32 ts = 0;
    while (pos < size) {
        const uint8_t op = data[pos++];
        if (op & 1) {
            for (int i = 0; i <= (op >> 1) % 4; i++) {
                ch->ReceiveFrame();
                const int16_t* pa = ch->GetReceiveSamples();
                const int16_t* pb = ch->GetReceiveSamplesCodecRate();
                int sum = 0;
                for (unsigned k = 0; k < a; k++) sum += pa[k];
                for (unsigned k = 0; k < b; k++) sum += pb[k];
                if (sum == INT32_MIN) abort();  // keeps the reads
            }
            continue;
        }
        // A payload: timestamp step in units of 80, then its length and bytes.
        if (pos + 2 > size) break;
        ts += u32(int8_t(data[pos])) * 80;
        size_t len = data[pos + 1] * ((op >> 1) % 8 + 1);
        pos += 2;
        if (len > size - pos) len = size - pos;
        ch->RtpRecv(data + pos, len, ts, 0, false);
        pos += len;
    }
    return 0;
}
