// The delegate's system power registration: sleep requests refused while the display-sleep
// assertion is held, will-sleep always allowed, every message logged; released by dealloc.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ios/app/phone_ios_delegate.h"
#include "platform/application/application_testing.h"
#include "platform/iokit/iokit_testing.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"

TEST(SystemPower, SleepQuestionsAreAnsweredByTheAssertionAndEveryMessageIsLogged)
{
    PlatformAppReset();
    IOKitTestingReset();
    auto d = std::make_unique<PhoneIosDelegate>(PlatformApp());
    d->init_system();
    uint64_t from = PlatformLogNextId();
    d->registerForSystemPower();
    d->registerForSystemPower();  // once only
    SystemPowerContext* power = d->systemPowerContext;
    ASSERT_NE(power->rootPort, 0u);
    EXPECT_EQ(IOKitTestingLive().portsInRunLoop, 1);
    EXPECT_EQ(IOKitTestingLive().rootConnections, 1);

    struct Step {
        bool cancelSleep;
        natural_t message;
        intptr_t id;
        const char* line;
        const char* answer;
    };
    const Step steps[] = {
        {false, kIOMessageCanSystemSleep, 11, "kIOMessageCanSystemSleep message. cancelSleep=0", "allow 11"},
        {true, kIOMessageCanSystemSleep, 12, "kIOMessageCanSystemSleep message. cancelSleep=1", "cancel 12"},
        {true, kIOMessageSystemWillSleep, 13, "kIOMessageSystemWillSleep message.", "allow 13"},
        {true, kIOMessageSystemWillNotSleep, 14, "kIOMessageSystemWillNotSleep message.", nullptr},
        {false, kIOMessageSystemWillPowerOn, 15, "kIOMessageSystemWillPowerOn", nullptr},
        {false, kIOMessageSystemHasPoweredOn, 16, "kIOMessageSystemHasPoweredOn", nullptr},
        {false, 0xe0000999, 17, nullptr, nullptr},
    };
    std::vector<std::string> lines;
    for (const PlatformLogMessage& m : PlatformLogRead(from)) lines.push_back(m.text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "IORegisterForSystemPower OK! Root domain: " + std::to_string(power->rootPort));
    for (const Step& s : steps) {
        power->cancelSleep = s.cancelSleep;
        from = PlatformLogNextId();
        IOKitTestingPostMessage(0, s.message, (void*)s.id);
        PlatformMainQueueDrain();
        lines.clear();
        for (const PlatformLogMessage& m : PlatformLogRead(from)) lines.push_back(m.text);
        ASSERT_GE(lines.size(), 1u);
        char first[160];
        snprintf(first, sizeof(first), "systemPowerCallback MessageType: 0x%08lx, MessageArgument: 0x%08lx, Ref: 0x%08lx",
                 (unsigned long)s.message, (unsigned long)s.id, (unsigned long)(uintptr_t)power);
        EXPECT_EQ(lines[0], first);
        EXPECT_EQ(lines.size(), s.line ? 2u : 1u);
        if (s.line && lines.size() > 1) {
            EXPECT_EQ(lines[1], s.line);
        }
        std::vector<std::string> answers = IOKitTestingTakePowerAnswers();
        EXPECT_EQ(answers, s.answer ? std::vector<std::string>{s.answer} : std::vector<std::string>{}) << s.id;
    }
    d.reset();
    EXPECT_EQ(IOKitTestingLive().rootConnections, 0);
    EXPECT_EQ(IOKitTestingLive().ports, 0);
    PlatformAppReset();
}
