// The state-machine convention: the table, the logged moves and the refused ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/common/log/debug.h"
#include "sdk/common/state/state_machine.h"
#include "test/sdk/common/logged_lines.h"

namespace {

enum class Door { Closed, Open, Locked, Count };

constexpr StateTable<Door> doorStates = {
    {Door::Closed, "Closed", {Door::Open, Door::Locked}},
    {Door::Open, "Open", {Door::Closed}},
    {Door::Locked, "Locked", {Door::Closed}},
};

static_assert(doorStates.Allows(Door::Closed, Door::Locked));
static_assert(!doorStates.Allows(Door::Open, Door::Locked));
static_assert(!doorStates.Allows(Door::Closed, Door::Closed));

class Log : public IInstanceLog {
public:
    explicit Log(u64 flags) { logFlags = flags; }
    const char* GetAppName() override { return "test"; }
    const char* GetAppDomain() override { return ""; }
};

constexpr u64 doorFlag = 0x40;

class DoorObject {
public:
    explicit DoorObject(IInstanceLog* log) : state(doorStates, Door::Closed, {"Door", this, log, doorFlag}) {}
    void Unlock() { state.Move(Door::Closed); }
    void Lock() { state.Move(Door::Locked); }
    void Open() { state.Move(Door::Open); }
    StateMachine<Door> state;
};

std::string Id(const void* p)
{
    char text[16];
    snprintf(text, sizeof(text), "%08x", (unsigned)(uintptr_t)p);
    return text;
}

TEST(StateMachineTest, MovesOfTheTableAreLoggedUnderTheObjectsFlag)
{
    Debug::Instance();
    Log on(doorFlag), off(~doorFlag);
    DoorObject logged(&on), quiet(&off), none(nullptr);
    LoggedLines lines;
    for (DoorObject* d : {&logged, &quiet, &none}) {
        d->Lock();
        d->Lock();  // staying is no move
        EXPECT_TRUE(d->state.Is(Door::Locked));
        d->Unlock();
        d->Open();
        EXPECT_TRUE(d->state.In(Door::Locked, Door::Open));
        EXPECT_STREQ(d->state.Name(), "Open");
    }
    std::string prefix = "Door(" + Id(&logged) + ")::";
    EXPECT_EQ(lines.Take(), (std::vector<std::string>{prefix + "Lock state Closed -> Locked",
                                                      prefix + "Unlock state Locked -> Closed",
                                                      prefix + "Open state Closed -> Open"}));
}

TEST(StateMachineTest, AMoveTheTableLacksAsserts)
{
    Debug::Instance();
    DoorObject d(nullptr);
    d.Open();
    EXPECT_DEATH(d.Lock(), "ASSERT: Door\\([0-9a-f]{8}\\) has no move Open -> Locked \\(Lock:[0-9]+\\)");
}

}  // namespace
