#include "client/ios/ios_async/main_requests.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "client/ios/ios_async/bridge_words.h"
#include "client/ios/ios_async/event_queue.h"
#include "client/ios/ios_async/signal_pipe.h"

namespace {

int events = 0;
void OnEvent(EventQueue*) { events++; }
const tag_ios_event_handler table[] = {{OnEvent, ""}, {nullptr, nullptr}};

class Core : public UMainRequests {
public:
    void MainNetworkReset() override { resets++; }
    void MainAudioSessionChange() override { audio++; }
    int resets = 0;
    int audio = 0;
};

class Requests : public ::testing::Test {
protected:
    void SetUp() override
    {
        events = 0;
        ASSERT_TRUE(EventQueueInit(&queue, table, 1));
    }
    IosEvent ui{table, 1};
    EventQueue queue;
    Core core;
};

TEST_F(Requests, EachFieldIsActedOnOnceWhateverTheNumberOfPostsBeforeTheCoreWakes)
{
    struct Case {
        int connectivity, resets, audio, events;
        int expectResets, expectAudio;
    };
    const Case cases[] = {
        {2, 0, 0, 0, 0, 0},    // counter moved by two: acknowledged, nothing else
        {0, 2, 0, 0, 0, 0},    // toggled back: no rebind
        {0, 1, 0, 0, 1, 0},
        {0, 0, 5, 0, 0, 1},    // five changes leave the counter at 1: one set-up
        {0, 0, 4, 0, 0, 0},    // four come round to the acknowledged value
        {0, 0, 0, 100, 0, 0},  // a hundred events, all in one pass
        {3, 3, 3, 3, 1, 1},
    };
    for (const Case& c : cases) {
        events = 0;
        core = Core();
        for (int i = 0; i < c.connectivity; i++) MainPostConnectivity(true, false);
        for (int i = 0; i < c.resets; i++) MainPostNetworkReset();
        for (int i = 0; i < c.audio; i++) MainPostAudioSessionChange();
        for (int i = 0; i < c.events; i++) ASSERT_TRUE(ui.Enqueue(0, {}));
        MainRequestTake(&queue, &core);
        EXPECT_EQ(MainRequestFlags.load(), MainAckFlags.load());
        EXPECT_EQ(core.resets, c.expectResets);
        EXPECT_EQ(core.audio, c.expectAudio);
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(Requests, AStopToggleAloneCausesNoWork)
{
    MainWordToggle(MainRequestFlags, mainStopBit);
    MainRequestTake(&queue, &core);
    EXPECT_TRUE(MainStopPending());
    EXPECT_EQ(core.resets + core.audio + events, 0);
}

// Writers on several threads change the word at once; with a plain load and store some of the
// changes would vanish.
TEST(RequestWord, ChangesFromSeveralWritersAtOnceAreAllKept)
{
    MainWordsReset();
    const int writers = 4;
    const int rounds = 100000;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; w++) {
        threads.emplace_back([w] {
            for (int i = 0; i < rounds; i++) {
                switch ((w + i) % 4) {
                case 0: MainWordAdvance(MainRequestFlags, mainConnectivityShift); break;
                case 1: MainWordAdvance(MainRequestFlags, mainAudioSessionShift); break;
                case 2: MainWordToggle(MainRequestFlags, mainNetworkResetBit); break;
                default: MainWordSetRingIndex(MainRequestFlags, static_cast<u32>(i)); break;
                }
            }
        });
    }
    // A lone toggle of another field that must survive too.
    MainWordToggle(MainRequestFlags, mainStopBit);
    for (auto& t : threads) t.join();
    // Each field was changed writers * rounds / 4 = 100000 times: counters back to 0 (mod 4),
    // the reset toggle back to off.
    u32 word = MainRequestFlags.load();
    EXPECT_EQ((word >> mainConnectivityShift) & mainCounterMask, (writers * rounds / 4) % 4u);
    EXPECT_EQ((word >> mainAudioSessionShift) & mainCounterMask, (writers * rounds / 4) % 4u);
    EXPECT_EQ(word & mainNetworkResetBit, 0u);
    EXPECT_EQ(word & mainStopBit, mainStopBit);
    EXPECT_EQ(word & 0x0fffc000u & ~(3u << 24), 0u);
}

TEST(RequestWord, CountersAndTogglesStepAsTheFieldsSay)
{
    std::atomic<u32> word{0x00ffffffu & ~(3u << 24)};
    EXPECT_EQ(MainWordAdvance(word, mainAudioSessionShift) >> 24 & 3, 1u);
    for (int i = 0; i < 3; i++) MainWordAdvance(word, mainAudioSessionShift);
    EXPECT_EQ(word.load(), 0x00ffffffu & ~(3u << 24));  // wrapped to 0 without a carry
    EXPECT_EQ(MainWordSetRingIndex(word, 0x12345), (0x00ffffffu & ~(3u << 24) & ~0x3fffu) | 0x2345u);
    EXPECT_EQ(MainWordToggle(word, mainStopBit) & mainStopBit, mainStopBit);
}

}  // namespace
