#include "client/ios/ios_async/main_requests.h"

#include "client/ios/ios_async/bridge_words.h"
#include "client/ios/ios_async/event_queue.h"
#include "client/ios/ios_async/signal_pipe.h"

void MainPostConnectivity(bool up, bool wifi)
{
    MainWordAdvance(MainRequestFlags, mainConnectivityShift);
    MainThreadWake();
}

void MainPostNetworkReset()
{
    MainWordToggle(MainRequestFlags, mainNetworkResetBit);
    MainThreadWake();
}

void MainPostAudioSessionChange()
{
    MainWordAdvance(MainRequestFlags, mainAudioSessionShift);
    MainThreadWake();
}

void MainRequestTake(EventQueue* events, UMainRequests* user)
{
    MainSignalPipeTaken();
    u32 request = MainRequestFlags.load(std::memory_order_seq_cst);
    u32 d = (request ^ MainAckFlags.load(std::memory_order_relaxed)) & ~mainStopBit;
    const u32 connectivity = mainCounterMask << mainConnectivityShift;
    const u32 audio = mainCounterMask << mainAudioSessionShift;
    while (d) {
        if (d & ringMask) {
            u32 n = EventQueueDispatchOne(events);
            MainWordSetRingIndex(MainAckFlags, n);
            d = (d & ~ringMask) | ((request ^ n) & ringMask);
        }
        if (d & mainNetworkResetBit) {
            MainWordToggle(MainAckFlags, mainNetworkResetBit);
            user->MainNetworkReset();
            d &= ~mainNetworkResetBit;
        }
        if (d & connectivity) {
            MainAckFlags.fetch_xor(d & connectivity);
            d &= ~connectivity;
        }
        if (d & audio) {
            MainAckFlags.fetch_xor(d & audio);
            user->MainAudioSessionChange();
            d &= ~audio;
        }
    }
}
