#include "platform/intents/intents.h"

#include <mutex>
#include <thread>

#include "platform/intents/intents_testing.h"
#include "platform/log/platform_log.h"

namespace {

struct Intents {
    std::mutex lock;
    bool answered = true;
    std::string error;
    int donations = 0;
};

Intents& State()
{
    static Intents i;
    return i;
}

}  // namespace

bool StartCallIntentAnswersCallRecordInitialiser()
{
    std::lock_guard<std::mutex> g(State().lock);
    return State().answered;
}

void DonateStartCallInteraction(std::function<void(const std::string& error)> complete)
{
    std::string error;
    {
        std::lock_guard<std::mutex> g(State().lock);
        State().donations++;
        error = State().error;
    }
    PlatformLog("Start-call interaction donated");
    std::thread([&] { complete(error); }).join();
}

void IntentsSetInitialiserAnswered(bool answered)
{
    std::lock_guard<std::mutex> g(State().lock);
    State().answered = answered;
}

void IntentsSetDonationError(const std::string& error)
{
    std::lock_guard<std::mutex> g(State().lock);
    State().error = error;
}

int IntentsDonations()
{
    std::lock_guard<std::mutex> g(State().lock);
    return State().donations;
}

void IntentsReset()
{
    std::lock_guard<std::mutex> g(State().lock);
    State().answered = true;
    State().error.clear();
    State().donations = 0;
}
