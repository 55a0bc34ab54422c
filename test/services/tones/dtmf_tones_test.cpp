// DTMF digits played by the generator at the 8 kHz frame rate, decoded by spandsp's receiver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <spandsp.h>
}

#include "audio/audioio/tone_generator.h"
#include "services/tones/call_progress_tones.h"

namespace {

TEST(DtmfTones, EveryDigitIsDecodedByAnIndependentReceiver)
{
    const std::string digits = "0123456789*#ABCD";
    std::vector<DualTone> records(digits.size());
    for (size_t i = 0; i < digits.size(); i++) ASSERT_TRUE(DtmfRecord(digits[i], &records[i])) << digits[i];

    ToneGenerator generator;
    ASSERT_TRUE(generator.Start(0, records.size(), records.data()));
    // 300 ms per digit at 8 kHz, and a little silence after.
    std::vector<i16> signal(digits.size() * 2400 + 800, 0);
    generator.Run(generator.state, signal.data(), signal.size(), 2, false);
    EXPECT_FALSE(generator.state.remaining);

    dtmf_rx_state_t* rx = dtmf_rx_init(nullptr, nullptr, nullptr);
    ASSERT_NE(rx, nullptr);
    dtmf_rx(rx, signal.data(), static_cast<int>(signal.size()));
    char decoded[64] = {};
    dtmf_rx_get(rx, decoded, sizeof decoded - 1);
    dtmf_rx_free(rx);
    EXPECT_EQ(std::string(decoded), digits);
}

TEST(DtmfTones, CharactersWithoutATone)
{
    DualTone r;
    for (char c : {'a', 'E', 'x', ' ', '\0', '/', ':'}) EXPECT_FALSE(DtmfRecord(c, &r)) << int(c);
}

}  // namespace
