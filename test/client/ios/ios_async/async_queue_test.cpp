#include "client/ios/ios_async/async_queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/ios/ios_async/async_queue_testing.h"
#include "platform/main_queue/main_queue.h"

namespace {

// The main thread's receiver: every method records what it read as text.
class Receiver : public UIosAsyncSignal {
public:
    void IosAsyncSignalHandler(IosAsync* async) override
    {
        signals++;
        while (async->Dequeue()) {}
    }
    void* IosAsyncGetIdObj(int id) override { return id == 0 ? this : nullptr; }
    IosAsyncMethod IosAsyncResolve(const char* selector) override
    {
        if (!strcmp(selector, "texts:")) return Texts;
        if (!strcmp(selector, "bytes:")) return Bytes;
        if (!strcmp(selector, "claim:")) return Claim;
        if (!strcmp(selector, "one:")) return One;
        return nullptr;
    }

    static void Texts(void* target, IosAsync* a)
    {
        std::string line;
        for (int i = 0; i < 2; i++) {
            char* t = a->GetString();
            line += t ? "\"" + std::string(t) + "\"," : "null,";
            free(t);
        }
        int value = a->GetInt();
        bool flag = a->GetBool();
        line += std::to_string(value) + "," + (flag ? "true" : "false");
        static_cast<Receiver*>(target)->seen.push_back(line);
    }
    static void Bytes(void* target, IosAsync* a)
    {
        u32 len, mlen;
        byte* b = a->GetByteArray(&len, false);
        const void* m = a->GetMemory(&mlen);
        std::string line = (b ? std::string(reinterpret_cast<char*>(b), len) : "null") + "," + std::to_string(mlen) +
                           (m ? ",mem" : ",null");
        static_cast<Receiver*>(target)->seen.push_back(line);
    }
    static void Claim(void* target, IosAsync* a)
    {
        u32 len;
        byte* b = a->GetByteArray(&len, true);
        static_cast<Receiver*>(target)->seen.push_back(std::string(reinterpret_cast<char*>(b), len));
        free(b);
    }
    static void One(void* target, IosAsync* a) { static_cast<Receiver*>(target)->seen.push_back("one"); }

    int signals = 0;
    std::vector<std::string> seen;
};

tag_ios_async_handler table[] = {
    {"texts", "IAAIZ", nullptr}, {"bytes", "IBM", nullptr}, {"claim", "IB", nullptr},
    {"one", "I", nullptr},       {"unknown", "I", nullptr}, {nullptr, nullptr, nullptr},
};
constexpr u32 tableCount = 5;

class AsyncRing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AsyncQueueInit(&core, table, tableCount));
        PlatformMainQueueDrain();
    }
    // One core loop pass ends: the main thread is woken (at most once) and runs.
    void EndOfPass()
    {
        AsyncQueueSignalIfNew();
        PlatformMainQueueDrain();
    }
    void TearDown() override
    {
        // Frees what the main thread has taken.
        AsyncQueuePost(&core, 3, {IosArg::Int(0)});
        EndOfPass();
    }

    Receiver ui;
    IosAsync async{table, tableCount, &ui};
    AsyncQueue core;
};

TEST_F(AsyncRing, OperationsOfOnePassWakeTheMainThreadOnceAndArriveInOrder)
{
    const byte data[] = {'a', 'b', 'c'};
    int frame = 0;
    ASSERT_TRUE(AsyncQueuePost(&core, 0, {IosArg::Int(0), IosArg::Text("key"), IosArg::Text(nullptr), IosArg::Int(-3),
                                          IosArg::Flag(true)}));
    ASSERT_TRUE(AsyncQueuePost(&core, 0, {IosArg::Int(0), IosArg::Text(""), IosArg::Text("v"), IosArg::Int(9),
                                          IosArg::Flag(false)}));
    ASSERT_TRUE(AsyncQueuePost(&core, 1, {IosArg::Int(0), IosArg::Bytes(data, 3), IosArg::Memory(&frame, 4)}));
    ASSERT_TRUE(AsyncQueuePost(&core, 1, {IosArg::Int(0), IosArg::Bytes(nullptr, 5), IosArg::Memory(nullptr, 0)}));
    EndOfPass();
    EXPECT_EQ(ui.signals, 1);
    EXPECT_EQ(ui.seen, (std::vector<std::string>{"\"key\",null,-3,true", "\"\",\"v\",9,false", "abc,4,mem", "null,0,null"}));
    EndOfPass();
    EXPECT_EQ(ui.signals, 1);
}

TEST_F(AsyncRing, ClaimedAndUnclaimedCopiesAreFreedExactlyOnce)
{
    // Leak and double-free checks of the sanitizers do the counting.
    for (int round = 0; round < 3; round++) {
        ASSERT_TRUE(AsyncQueuePost(&core, 2, {IosArg::Int(0), IosArg::Bytes("claimed", 7)}));
        ASSERT_TRUE(AsyncQueuePost(&core, 0, {IosArg::Int(0), IosArg::Text("t"), IosArg::Text("u"), IosArg::Int(0),
                                              IosArg::Flag(0)}));
        EndOfPass();
    }
    EXPECT_EQ(ui.seen.size(), 6u);
}

TEST_F(AsyncRing, RefusesOperationsThatDoNotFitTheTable)
{
    struct Case {
        u32 op;
        std::initializer_list<IosArg> args;
    };
    const Case cases[] = {
        {tableCount, {IosArg::Int(0)}},
        {3, {}},
        {3, {IosArg::Int(0), IosArg::Int(1)}},
        {2, {IosArg::Int(0), IosArg::Text("x")}},
    };
    for (const Case& c : cases) EXPECT_FALSE(AsyncQueuePost(&core, c.op, c.args));
    EXPECT_EQ(theAsyncProducer.load(), 0u);
}

TEST_F(AsyncRing, AFullRingRefusesThenTakesOperationsAgain)
{
    u32 posted = 0;
    while (AsyncQueuePost(&core, 3, {IosArg::Int(0)})) posted++;
    EXPECT_EQ(posted, (ringSlots - 1) / 2);
    EndOfPass();
    EXPECT_EQ(ui.seen.size(), posted);
    EXPECT_TRUE(AsyncQueuePost(&core, 3, {IosArg::Int(0)}));
}

TEST_F(AsyncRing, AnOperationRunningPastTheLastSlotContinuesAtSlotZero)
{
    for (u32 i = 0; i < (ringSlots - 2) / 2; i++) {
        ASSERT_TRUE(AsyncQueuePost(&core, 3, {IosArg::Int(0)}));
        EndOfPass();
    }
    ASSERT_EQ(theAsyncProducer.load(), ringSlots - 2);
    ASSERT_TRUE(AsyncQueuePost(&core, 0, {IosArg::Int(0), IosArg::Text("wrap"), IosArg::Text("ped"), IosArg::Int(1),
                                          IosArg::Flag(1)}));
    EXPECT_EQ(theAsyncProducer.load(), 4u);
    EndOfPass();
    EXPECT_EQ(ui.seen.back(), "\"wrap\",\"ped\",1,true");
}

TEST_F(AsyncRing, AnOperationWithoutAMethodIsSkippedWithItsArguments)
{
    ASSERT_TRUE(AsyncQueuePost(&core, 4, {IosArg::Int(0)}));
    ASSERT_TRUE(AsyncQueuePost(&core, 3, {IosArg::Int(0)}));
    EndOfPass();
    EXPECT_EQ(ui.seen, std::vector<std::string>{"one"});
}

TEST_F(AsyncRing, AnIndexOutsideTheTableAtTheMainThreadEndsTheProcess)
{
    ASSERT_TRUE(AsyncQueuePost(&core, 3, {IosArg::Int(0)}));
    EndOfPass();
    ASSERT_TRUE(AsyncQueuePost(&core, 3, {IosArg::Int(0)}));
    u64 kept = AsyncRingSlots()[2];
    AsyncRingSlots()[2] = 77;  // the producer never writes such an index
    EXPECT_DEATH(async.Dequeue(), "FATAL IosAsync,[0-9]+: one");
    AsyncRingSlots()[2] = kept;
}

}  // namespace
