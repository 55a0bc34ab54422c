#include <string>
#include <vector>

#include "audio/ringer/ios_ringer.h"
#include "audio/ringer/ringer_io.h"
#include "media_io/media_io_settings.h"
#include "test/audio/ringer/ringer_fixture.h"

namespace {

// A platform ringer whose lists the test sets; queries are answered when the test says so.
class FakeRinger : public IRinger {
public:
    void SetUser(URinger* u) override { user = u; }
    void QueryDevices(void* context) override { queries.push_back(context); }
    unsigned GetDeviceCount() override { return (unsigned)ids.size(); }
    const char* GetDeviceId(unsigned i) override { return i < ids.size() ? ids[i].c_str() : nullptr; }
    unsigned GetDeviceType(unsigned) override { return 64; }
    unsigned GetDeviceCapabilities(unsigned) override { return 0; }
    const char* GetDeviceName(unsigned i) override { return GetDeviceId(i); }
    void QueryRingtones(void* context) override { queries.push_back(context); }
    unsigned GetRingtoneCount() override { return (unsigned)tunes.size(); }
    const char* GetRingtoneTitle(unsigned i) override
    {
        if (i >= tunes.size()) return nullptr;
        title = "T" + tunes[i];
        return title.c_str();
    }
    const char* GetRingtoneIdent(unsigned i) override { return i < tunes.size() ? tunes[i].c_str() : nullptr; }
    void RingtoneStart(const char*, int, const char*) override {}
    void RingtoneStop() override {}
    void QueryNotificationTones(void* context) override { queries.push_back(context); }
    unsigned GetNotificationToneCount() override { return (unsigned)notes.size(); }
    const char* GetNotificationToneTitle(unsigned i) override { return GetNotificationToneIdent(i); }
    const char* GetNotificationToneIdent(unsigned i) override { return i < notes.size() ? notes[i].c_str() : nullptr; }
    void NotificationTonePlay(const char*, int, const char*) override {}
    void Close() override { user->CloseRingerComplete(); }

    URinger* user = nullptr;
    std::vector<std::string> ids, tunes, notes;
    std::string title;
    std::vector<void*> queries;
};

// Records every device and ringtone event as a line.
class Events : public UDeviceIo, public URingtone, public URingerIo {
public:
    void MediaIoDeviceAdded(IDeviceIo*, void* context, const char* id, int, unsigned, const char*, bool selected) override
    {
        lines.push_back(std::string(context ? "+" : "+!") + id + (selected ? "*" : ""));
    }
    void MediaIoDeviceRemoved(IDeviceIo*, void*, const char* id) override { lines.push_back(std::string("-") + id); }
    void MediaIoQueryDevicesResult(IDeviceIo*, void* context) override { lines.push_back(context ? "end" : "end!"); }
    void RingerIoRingtoneAdded(IRingerIo*, void*, const char* ident, const char*, bool selected) override
    {
        lines.push_back(std::string("+") + ident + (selected ? "*" : ""));
    }
    void RingerIoRingtoneRemoved(IRingerIo*, void*, const char* ident, const char*) override
    {
        lines.push_back(std::string("-") + ident);
    }
    void RingerIoQueryRingtonesResult(IRingerIo*, void*) override { lines.push_back("tunes"); }
    void RingerIoNotificationToneAdded(IRingerIo*, void* context, const char* ident, const char*, bool) override
    {
        lines.push_back(std::string(context ? "n+" : "n+!") + ident);
    }
    void RingerIoNotificationToneRemoved(IRingerIo*, void*, const char* ident, const char*) override
    {
        lines.push_back(std::string("n-") + ident);
    }
    void RingerIoQueryNotificationTonesResult(IRingerIo*, void*) override { lines.push_back("notes"); }
    void CloseRingerIoComplete() override { closed++; }
    std::vector<std::string> Take() { return std::move(lines); }

    std::vector<std::string> lines;
    int closed = 0;
};

class RingerIoTest : public RingerTest {
protected:
    void Create(IRinger* ringer)
    {
        io = IRingerIo::Create(mux, ringer, &log, &settings);
        io->Initialize(&events, &events, &events);
    }
    void Close()
    {
        io->Close(&events);
        Drain();
        ASSERT_EQ(events.closed, 1);
        delete io;
        io = nullptr;
    }
    void TearDown() override
    {
        if (io) Close();
        RingerTest::TearDown();
    }
    // A device list answering a query of app. (A query itself re-reads the stored selections,
    // which this platform never stores: the list would start empty.)
    std::vector<std::string> Query(const char* app)
    {
        QueryContext context(nullptr, "src", app);
        fake.user->RingerDeviceList(&context);
        return events.Take();
    }

    MediaIoSettings settings;
    FakeRinger fake;
    Events events;
    IRingerIo* io = nullptr;
};

TEST_F(RingerIoTest, SelectionsPerAppWithFallBacks)
{
    fake.ids = {"x", "y"};
    Create(&fake);
    io->QueryDevices(nullptr);
    EXPECT_EQ(fake.queries, (std::vector<void*>{nullptr}));
    EXPECT_EQ(Query("a"), (std::vector<std::string>{"+x", "+y", "end"}));
    io->SelectDevice("a", "x");
    io->SelectDevice("a", "y");
    io->SelectDevice("a", "x");
    EXPECT_EQ(Query("a"), (std::vector<std::string>{"+x*", "+y", "end"}));
    EXPECT_STREQ(io->GetDeviceIo("a"), "x");
    EXPECT_STREQ(io->GetDeviceIo("b"), "x");  // no selection: the first device

    // The newest choice gone, the earlier one is reported selected and the next selection
    // that hits a record changes nothing.
    fake.ids = {"y"};
    EXPECT_EQ(Query("a"), (std::vector<std::string>{"+y*", "end"}));
    io->SelectDevice("a", "y");
    fake.ids = {"x", "y"};
    EXPECT_EQ(Query("a"), (std::vector<std::string>{"+x*", "+y", "end"}));

    // Twelve devices selected in turn leave the newest and ten earlier ones.
    fake.ids.clear();
    for (int i = 0; i < 12; i++) fake.ids.push_back("d" + std::to_string(i));
    Query("c");
    for (const std::string& id : fake.ids) io->SelectDevice("c", id.c_str());
    fake.ids = {"d0"};
    EXPECT_EQ(Query("c"), (std::vector<std::string>{"+d0", "end"}));  // d0 was dropped
    fake.ids = {"d1"};
    EXPECT_EQ(Query("c"), (std::vector<std::string>{"+d1*", "end"}));
}

TEST_F(RingerIoTest, RemovalsAreReportedOnlyWithoutContext)
{
    fake.ids = {"x", "y"};
    Create(&fake);
    io->GetDeviceIo("a");
    Query("a");
    io->SelectDevice("a", "y");
    io->SelectDevice("a", "x");
    fake.ids = {"y"};
    EXPECT_EQ(Query("a"), (std::vector<std::string>{"+y*", "end"}));  // x dropped without a word
    fake.ids = {"x", "y"};
    Query("a");
    io->SelectDevice("a", "x");
    fake.ids = {"y"};
    fake.user->RingerDeviceList(nullptr);
    // The selected device vanished: the remembered app's next choice is removed and added selected.
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"+!y*", "-x", "-y", "+!y*"}));
}

// A new selection unmarks the one before: the earlier device leaving is no loss of the choice,
// so nothing is re-announced and the client's next selection counts.
TEST_F(RingerIoTest, EarlierChoiceLeavingKeepsTheNewerOne)
{
    fake.ids = {"x", "y"};
    Create(&fake);
    io->GetDeviceIo("a");
    Query("a");
    io->SelectDevice("a", "x");
    io->SelectDevice("a", "y");
    fake.ids = {"y"};
    fake.user->RingerDeviceList(nullptr);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"+!y*", "-x"}));
    fake.ids = {"x", "y"};
    fake.user->RingerDeviceList(nullptr);
    events.Take();
    io->SelectDevice("a", "x");
    EXPECT_EQ(Query("a"), (std::vector<std::string>{"+x*", "+y", "end"}));
}

TEST_F(RingerIoTest, RingtonesAndTheirSelection)
{
    fake.tunes = {"a.caf", "b.caf"};
    Create(&fake);
    QueryContext context(nullptr, "src", "app");
    io->QueryRingtones(&context);
    fake.user->RingtoneList(&context);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"+a.caf", "+b.caf", "tunes"}));
    io->SelectRingtone("app", "b.caf");
    EXPECT_STREQ(io->GetRingtone("app"), "b.caf");
    fake.user->RingtoneList(&context);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"+a.caf", "+b.caf*", "tunes"}));
    io->SelectRingtone("app", nullptr);
    EXPECT_EQ(io->GetRingtone("app"), nullptr);
}

TEST_F(RingerIoTest, CloseWaitsForRegisteredUsersUntilTheyLeave)
{
    Create(nullptr);
    Events remote;
    io->AddDeviceIoUser(&remote);
    EXPECT_EQ(io->AddDeviceIoUser(&remote), io->AddDeviceIoUser(&remote));
    io->AddRingtoneUser(&remote);
    io->Close(&events);
    Drain();
    EXPECT_EQ(events.closed, 0);
    EXPECT_FALSE(mux->HasQueuedCalls());  // no pass-by-pass re-posting while it waits
    io->RemoveDeviceIoUser(&remote);
    Drain();
    EXPECT_EQ(events.closed, 0);
    io->RemoveRingtoneUser(&remote);
    EXPECT_EQ(events.closed, 0);  // from a later pass
    Drain();
    EXPECT_EQ(events.closed, 1);
    delete io;
    io = nullptr;
}

TEST_F(RingerIoTest, RemoteDevicesWithoutARinger)
{
    settings.remoteDevices = 1;
    Create(nullptr);
    io->RemoteMediaIoDeviceAdded("r1", 64, 0, "Remote");
    io->RemoteMediaIoDeviceAdded("r1", 64, 0, "Remote");
    QueryContext context(nullptr, "src", "app");
    io->QueryDevices(&context);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"+r1", "end"}));
    io->RemoteMediaIoDeviceRemoved("r1");
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"-r1"}));
    io->RingtoneStart("r1", 0, "x");  // nothing to pass it to
}

TEST_F(RingerIoTest, NotificationTonesComeAndGo)
{
    fake.notes = {"n1", "n2"};
    Create(&fake);
    Events registered;
    io->AddRingtoneUser(&registered);
    QueryContext context(nullptr, "src", "app");
    io->QueryNotificationTones(&context);
    EXPECT_EQ(fake.queries, (std::vector<void*>{&context}));
    struct Step {
        std::vector<std::string> notes;
        bool withContext;
        std::vector<std::string> events;
    } steps[] = {
        {{"n1", "n2"}, true, {"n+n1", "n+n2", "notes"}},
        // Unsolicited: only what changed, a vanished tone once.
        {{"n2", "n3"}, false, {"n+!n3", "n-n1"}},
        {{"n2", "n3"}, false, {}},
        // A query answer never reports removals.
        {{"n3"}, true, {"n+n3", "notes"}},
        {{"n3"}, false, {}},
    };
    for (const Step& step : steps) {
        fake.notes = step.notes;
        fake.user->NotificationToneList(step.withContext ? &context : nullptr);
        EXPECT_EQ(events.Take(), step.events);
    }
    EXPECT_TRUE(registered.Take().empty());  // registered users hear no notification tones
    io->RemoveRingtoneUser(&registered);
}

TEST_F(RingerIoTest, NotificationToneQueryOfARegisteredUserIsAnsweredToItAlone)
{
    fake.notes = {"n1"};
    Create(&fake);
    Events asking, other;
    QueryContext askingContext(nullptr, nullptr, nullptr), otherContext(nullptr, nullptr, nullptr);
    io->AddRingtoneUser(&asking)->queryContext = &askingContext;
    io->AddRingtoneUser(&other)->queryContext = &otherContext;
    EXPECT_EQ(io->AddRingtoneUser(&asking)->queryContext, &askingContext);  // a second registration keeps it
    io->QueryNotificationTones(&askingContext);
    fake.user->NotificationToneList(&askingContext);
    EXPECT_EQ(asking.Take(), (std::vector<std::string>{"n+n1", "notes"}));
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"n+n1", "notes"}));  // as before
    // Changes nobody asked for stay with the ringer's own user.
    fake.notes = {"n2"};
    fake.user->NotificationToneList(nullptr);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"n+!n2", "n-n1"}));
    EXPECT_TRUE(asking.Take().empty());
    EXPECT_TRUE(other.Take().empty());
    io->RemoveRingtoneUser(&asking);
    io->RemoveRingtoneUser(&other);
}

TEST_F(RingerIoTest, RemoteRingtonesMirrored)
{
    settings.remoteDevices = 1;
    Create(nullptr);
    io->RemoteRingerIoRingtoneAdded("r.caf", "R", true);
    io->RemoteRingerIoRingtoneAdded("r.caf", "R", false);  // known: stays one
    io->RemoteRingerIoRingtoneAdded("s.caf", "S", false);
    io->RemoteRingerIoRingtoneAdded(nullptr, "T", false);
    EXPECT_TRUE(events.Take().empty());  // the peer's end of list brings the refresh
    io->RemoteRingerIoQueryRingtonesResult();
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"+r.caf", "+s.caf"}));

    io->SelectRingtone("app", "s.caf");
    EXPECT_STREQ(io->GetRingtone("app"), "s.caf");
    io->RemoteRingerIoRingtoneRemoved("s.caf", "S");
    io->RemoteRingerIoRingtoneRemoved("unknown.caf", "U");
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"-s.caf"}));
    EXPECT_EQ(io->GetRingtone("app"), nullptr);  // no longer listed
    QueryContext context(nullptr, "src", "app");
    io->QueryRingtones(&context);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"+r.caf", "tunes"}));
}

TEST_F(RingerIoTest, CleanRemoteDevicesKeepsTheLocalOnes)
{
    fake.ids = {"x"};
    Create(&fake);
    Query("a");
    io->RemoteMediaIoDeviceAdded("r1", 64, 0, "Remote 1");
    io->RemoteMediaIoDeviceAdded("r2", 65, 0, "Remote 2");
    EXPECT_EQ(Query("a"), (std::vector<std::string>{"+x", "+r1", "+r2", "end"}));
    io->SelectDevice("a", "r2");
    io->CleanRemoteDevices();
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"-r1", "-r2"}));
    EXPECT_EQ(Query("a"), (std::vector<std::string>{"+x", "end"}));
    EXPECT_STREQ(io->GetDeviceIo("a"), "x");
}

// The whole road on the Mac's ringer: lists, a ringtone on the chosen device, its removal while
// ringing, a second start.
TEST_F(RingerIoTest, RingingThroughTheMacRinger)
{
    MakeTone("Ringtones", "chime.wav", 880);
    AudioObjectID speakers = AddOutput("Speakers", "speakers", kAudioDeviceTransportTypeBuiltIn);
    AudioObjectID usb = AddOutput("USB", "usb");
    CoreAudioSimSetDefaultOutput(speakers);
    RingtoneListsBuild();
    IRinger* ringer = IRinger::Create(mux, &log);
    Create(ringer);
    QueryContext context(nullptr, "src", "app");
    io->QueryDevices(&context);
    io->QueryRingtones(&context);
    Drain();
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"+speakers", "+usb", "end", "+chime.wav", "tunes"}));
    io->SelectDevice("app", "usb");
    io->SelectRingtone("app", "chime.wav");

    io->RingtoneStart(io->GetDeviceIo("app"), 0, io->GetRingtone("app"));
    EXPECT_GT(Amplitude(Play(usb, 200), 880, rate), 0.4);
    io->RingtoneStop("usb");
    EXPECT_TRUE(Play(usb, 100).empty());

    io->RingtoneStart("usb", 0, "chime.wav");
    CoreAudioSimRemoveDevice(usb);
    static_cast<UIoContext*>(static_cast<ios_ringer*>(ringer))->IoContextNotify(true, false);
    Drain();
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"+!speakers", "-usb"}));
    EXPECT_STREQ(io->GetDeviceIo("app"), "speakers");
    io->RingtoneStop("usb");
    io->RingtoneStart(io->GetDeviceIo("app"), 0, io->GetRingtone("app"));
    EXPECT_GT(Amplitude(Play(speakers, 200), 880, rate), 0.4);
    io->RingtoneStop(nullptr);

    Close();
    delete ringer;
}

}  // namespace
