#include "client/ios/ios_async/event_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ios/ios_async/bridge_words.h"
#include "test/client/ios/ios_async/ring_test_support.h"

namespace {

// What the handlers read, as text, one entry per event.
std::vector<std::string> seen;

std::string Text(const char* t)
{
    return t ? std::string("\"") + t + "\"" : "null";
}

void Record(EventQueue* q, const char* signature)
{
    std::string line;
    for (const char* s = signature; *s; s++) {
        switch (*s) {
        case 'A': line += Text(EventQueueGetText(q)); break;
        case 'B': {
            u32 len;
            const byte* b = EventQueueGetBytes(q, &len);
            line += "B" + std::to_string(len) + ":" + (b ? std::string(reinterpret_cast<const char*>(b), len) : "null");
            break;
        }
        case 'M': {
            const byte* b;
            u32 len;
            IIosMemory* m = EventQueueGetMemory(q, &b, &len);
            line += "M" + std::to_string(len);
            if (m) m->Release();
            break;
        }
        case 'Z': line += EventQueueGetFlag(q) ? "true" : "false"; break;
        default: line += std::to_string(EventQueueGetInt(q));
        }
        line += ",";
    }
    seen.push_back(line);
}

void OnText(EventQueue* q) { Record(q, "A"); }
void OnMixed(EventQueue* q) { Record(q, "AZIAA"); }
void OnBytes(EventQueue* q) { Record(q, "IBM"); }
void OnEmpty(EventQueue* q) { Record(q, ""); }
void OnLazy(EventQueue* q) {}  // reads none of its arguments

const tag_ios_event_handler table[] = {
    {OnText, "A"}, {OnMixed, "AZIAA"}, {OnBytes, "IBM"}, {OnEmpty, ""}, {OnLazy, "AAI"}, {nullptr, nullptr},
};
constexpr u32 tableCount = 5;

class EventRing : public ::testing::Test {
protected:
    void SetUp() override
    {
        seen.clear();
        ASSERT_TRUE(EventQueueInit(&core, table, tableCount));
    }

    // The core's side of IoContextNotify, without the pipe: dispatch up to the producer.
    int DispatchAll()
    {
        int n = 0;
        while ((MainRequestFlags.load() ^ MainAckFlags.load()) & mainRingMask) {
            MainWordSetRingIndex(MainAckFlags, EventQueueDispatchOne(&core));
            n++;
        }
        return n;
    }

    u32 Producer() { return MainRequestFlags.load() & mainRingMask; }

    IosEvent ui{table, tableCount};
    EventQueue core;
};

TEST_F(EventRing, EveryKindOfArgumentArrivesAsPosted)
{
    CountedMemory frame({1, 2, 3, 4, 5});
    const byte bytes[] = {'x', 'y', 'z'};
    struct Case {
        u32 handler;
        std::initializer_list<IosArg> args;
        std::string expect;
    };
    const Case cases[] = {
        {0, {IosArg::Text("trace")}, "\"trace\","},
        {0, {IosArg::Text(nullptr)}, "null,"},
        {0, {IosArg::Text("")}, "\"\","},
        {1, {IosArg::Text("cam"), IosArg::Flag(true), IosArg::Int(-7), IosArg::Text("0a"), IosArg::Text("d")},
         "\"cam\",true,-7,\"0a\",\"d\","},
        {1, {IosArg::Text("cam"), IosArg::Flag(false), IosArg::Int(0x7fffffff), IosArg::Text(nullptr), IosArg::Text("")},
         "\"cam\",false,2147483647,null,\"\","},
        {2, {IosArg::Int(3), IosArg::Bytes(bytes, 3), IosArg::Memory(&frame)}, "3,B3:xyz,M5,"},
        {2, {IosArg::Int(4), IosArg::Bytes(nullptr, 9), IosArg::Memory(nullptr)}, "4,B0:null,M0,"},
        {3, {}, ""},
    };
    for (const Case& c : cases) ASSERT_TRUE(ui.Enqueue(c.handler, c.args));
    EXPECT_EQ(DispatchAll(), 8);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); i++) EXPECT_EQ(seen[i], cases[i].expect) << i;
    EXPECT_EQ(frame.releases, 1);
}

TEST_F(EventRing, RefusesWhatDoesNotFitTheTableAndLeavesTheRingAsItWas)
{
    struct Case {
        u32 handler;
        std::initializer_list<IosArg> args;
    };
    const Case cases[] = {
        {tableCount, {}},                                   // index outside the table
        {0, {}},                                            // too few
        {0, {IosArg::Text("a"), IosArg::Text("b")}},        // too many
        {0, {IosArg::Int(1)}},                              // wrong kind
        {2, {IosArg::Int(1), IosArg::Bytes("x", 1), IosArg::Memory("x", 1)}},  // memory without an object
    };
    for (const Case& c : cases) EXPECT_FALSE(ui.Enqueue(c.handler, c.args));
    EXPECT_EQ(Producer(), 0u);
    EXPECT_EQ(DispatchAll(), 0);
}

TEST_F(EventRing, SlotsOfOneEventFollowItsSignature)
{
    struct Case {
        u32 handler;
        std::initializer_list<IosArg> args;
        u32 slots;
    };
    const Case cases[] = {
        {3, {}, 1},
        {0, {IosArg::Text("t")}, 3},
        {2, {IosArg::Int(0), IosArg::Bytes(nullptr, 0), IosArg::Memory(nullptr)}, 8},
        {1, {IosArg::Text(""), IosArg::Flag(1), IosArg::Int(2), IosArg::Text(""), IosArg::Text("")}, 9},
    };
    for (const Case& c : cases) {
        u32 before = Producer();
        ASSERT_TRUE(ui.Enqueue(c.handler, c.args));
        EXPECT_EQ(RingUsed(before, Producer()), c.slots) << c.handler;
    }
}

TEST_F(EventRing, TwentyThousandEventsWrapAndEachArrivesOnceInOrder)
{
    for (int i = 0; i < 20000; i++) {
        std::string t = std::to_string(i);
        ASSERT_TRUE(ui.Enqueue(0, {IosArg::Text(t.c_str())}));
        ASSERT_EQ(DispatchAll(), 1);
        ASSERT_EQ(seen.back(), "\"" + t + "\",");
    }
    EXPECT_EQ(seen.size(), 20000u);
}

TEST_F(EventRing, AnEventRunningPastTheLastSlotContinuesAtSlotZero)
{
    // Single-slot events up to three slots before the end, then a nine-slot event.
    for (u32 i = 0; i < ringSlots - 3; i++) {
        ASSERT_TRUE(ui.Enqueue(3, {}));
        DispatchAll();
    }
    ASSERT_TRUE(ui.Enqueue(1, {IosArg::Text("wrapped"), IosArg::Flag(true), IosArg::Int(42), IosArg::Text("a"),
                               IosArg::Text("b")}));
    EXPECT_EQ(Producer(), 6u);
    seen.clear();
    EXPECT_EQ(DispatchAll(), 1);
    EXPECT_EQ(seen.at(0), "\"wrapped\",true,42,\"a\",\"b\",");
}

TEST_F(EventRing, AFullRingRefusesThenTakesEventsAgainOnceTheCoreCatchesUp)
{
    u32 posted = 0;
    while (ui.Enqueue(0, {IosArg::Text("fill")})) posted++;
    EXPECT_EQ(posted, (ringSlots - 1) / 3);
    // A smaller event may still fit in the slots left over.
    u32 left = ringMask - RingUsed(ui.FreeIndex(), Producer());
    EXPECT_LT(left, 3u);
    EXPECT_EQ(ui.Enqueue(3, {}), left >= 1);
    EXPECT_GT(DispatchAll(), 0);
    EXPECT_TRUE(ui.Enqueue(0, {IosArg::Text("after")}));
    DispatchAll();
    EXPECT_EQ(seen.back(), "\"after\",");
}

TEST_F(EventRing, TheNextEventStartsAfterTheSignatureEvenWhenAHandlerReadsNothing)
{
    ASSERT_TRUE(ui.Enqueue(4, {IosArg::Text("x"), IosArg::Text("y"), IosArg::Int(1)}));
    ASSERT_TRUE(ui.Enqueue(0, {IosArg::Text("next")}));
    EXPECT_EQ(DispatchAll(), 2);
    EXPECT_EQ(seen, std::vector<std::string>{"\"next\","});
}

TEST_F(EventRing, AnIndexOutsideTheTableAtTheConsumerEndsTheProcess)
{
    theEventRing[0] = tableCount;
    MainWordSetRingIndex(MainRequestFlags, 1);
    EXPECT_DEATH(EventQueueDispatchOne(&core), "FATAL event index 5");
    MainWordSetRingIndex(MainRequestFlags, 0);
}

}  // namespace
