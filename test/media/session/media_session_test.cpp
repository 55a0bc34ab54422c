// The media session on a real loop, before any channel exists: the answer without usable
// addresses, the host-PBX lookup and its fall-back, the certificate it provides, the ordered
// close (MediaCloseComplete once, from a later pass, after the lookup) and the destructor's
// check. Local addresses come from the interface stand-in; names from a resolver double.
#include "media/session/media_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/session/media_provider.h"
#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "test/media/session/media_user.h"
#include "test/sdk/common/dns/dns_test_util.h"
#include "test/sdk/common/loop/loop_fixture.h"
#include "test/sdk/common/loop/loop_test_util.h"
#include "test/sdk/common/loop/no_result_inside_call.h"

namespace {

class MediaSessionTest : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        // Only 127.0.0.1 is left, which an audio session never uses.
        PlatformSetInterfaces({});
        provider.reset(CreateMediaProvider());
        user.onEvent = [this](IMedia*, const std::string& e) {
            calls.Result(e);
            if (e == "close") mux->Shutdown();
        };
    }
    void TearDown() override
    {
        EXPECT_TRUE(calls.NoneInside());
        PlatformUseRealInterfaces();
        LoopTest::TearDown();
    }

    void Initialize(IMedia* media, const char* hostPbx, ISocketContext* context = nullptr, bool rtcpMux = true)
    {
        media->Initialize(&udp, nullptr, context, 47000, 47100, nullptr, nullptr, nullptr, nullptr, ToInt(MediaType::Audio),
                          false, false, false, false, 0, 0, hostPbx, false, nullptr, rtcpMux, nullptr, nullptr,
                          nullptr, nullptr, false, false, nullptr, nullptr, nullptr);
    }
    // Runs the loop until the session's close has completed.
    void RunToClose()
    {
        Watchdog watchdog(mux, 20);
        mux->Run();
    }
    // A loop that has shut down does not run again: each case of a table gets its own.
    void NewLoop()
    {
        ExpectLoopIdle();
        delete mux;
        mux = IoMux::Create(false, 0, false);
    }

    FakeDnsBackend backend;
    UDPSocketProvider udp;
    std::unique_ptr<IMediaProvider> provider;
    RecordingMediaUser user;
    NoResultInsideCall calls;
};

TEST_F(MediaSessionTest, NoUsableAddressAnswersAndClosesOnALaterPass)
{
    IMedia* media = provider->CreateMedia(mux, &user, nullptr, 5);
    calls.Call([&] { Initialize(media, nullptr); });
    EXPECT_TRUE(user.events.empty()) << "the answer comes from a later pass";
    mux->RunExecs();
    ASSERT_EQ(user.events, std::vector<std::string>{"init"});
    MediaConfig* local = user.locals[0];
    EXPECT_EQ(local->type, ToInt(MediaType::Audio));
    EXPECT_EQ(local->addr, nullptr);
    EXPECT_EQ(local->codecs.first, nullptr);
    EXPECT_EQ(local->remoteDtmfPt, 101);
    ASSERT_NE(local->ice, nullptr);
    EXPECT_EQ(strlen(local->ice->usr), 4u);
    EXPECT_EQ(strlen(local->ice->pwd), 22u);
    EXPECT_EQ(local->ice->rtcpMux, 1);
    EXPECT_EQ(local->ice->count, 0);
    EXPECT_EQ(local->ice->candidates.first, nullptr);

    EXPECT_FALSE(media->IsClosed());
    calls.Call([&] { media->Close(); });
    EXPECT_TRUE(media->IsClosed());
    EXPECT_EQ(user.events, std::vector<std::string>{"init"}) << "the close completes from a later pass";
    calls.Call([&] { media->Close(); });
    RunToClose();
    ExpectLoopIdle();
    EXPECT_EQ(user.events, (std::vector<std::string>{"init", "close"}));
    delete media;
}

// A Connect with no channel to try is answered all the same, from a later pass, whether it
// follows the answer to Initialize or comes before any Initialize; the session's life moves on
// the way its state table allows.
TEST_F(MediaSessionTest, ConnectWithoutAChannelIsNotReachable)
{
    for (bool initialized : {true, false}) {
        SCOPED_TRACE(initialized ? "after the answer" : "before Initialize");
        user.events.clear();
        Media* media = static_cast<Media*>(provider->CreateMedia(mux, &user, nullptr, 0));
        if (initialized) {
            calls.Call([&] { Initialize(media, nullptr); });
            EXPECT_EQ(media->State(), MediaState::Gathering);
            mux->RunExecs();
            EXPECT_EQ(media->State(), MediaState::Ready);
        }
        calls.Call([&] { media->Connect(new MediaConfig(), 0, 0); });
        EXPECT_EQ(media->State(), initialized ? MediaState::Connecting : MediaState::Idle);
        mux->RunExecs();
        EXPECT_EQ(media->State(), initialized ? MediaState::Failed : MediaState::Idle);
        calls.Call([&] { media->Close(); });
        EXPECT_EQ(media->State(), MediaState::Closing);
        RunToClose();
        EXPECT_EQ(media->State(), MediaState::Closed);
        std::vector<std::string> expected = {"connect NotReachable", "close"};
        if (initialized) expected.insert(expected.begin(), "init");
        EXPECT_EQ(user.events, expected);
        delete media;
        NewLoop();
    }
}

// Closed in the same call as the answer was decided: the posted answer runs first and, the
// session being closed, hands nothing over; then the close completes.
TEST_F(MediaSessionTest, ACloseBeforeThePostedAnswerLeavesOnlyTheClose)
{
    IMedia* media = provider->CreateMedia(mux, &user, nullptr, 0);
    calls.Call([&] {
        Initialize(media, nullptr);
        media->Close();
    });
    RunToClose();
    EXPECT_EQ(user.events, std::vector<std::string>{"close"});
    delete media;  // LeakSanitizer sees the record leak if the closed session kept it
}

TEST_F(MediaSessionTest, AfterCloseInitializeAndConnectAreIgnored)
{
    IMedia* media = provider->CreateMedia(mux, &user, nullptr, 0);
    media->Close();
    Initialize(media, nullptr);
    MediaConfig* remote = new MediaConfig();
    media->Connect(remote, 0, 0);
    media->Close();
    RunToClose();
    EXPECT_EQ(user.events, std::vector<std::string>{"close"});
    // The record was handed over: the closed session freed it (LeakSanitizer sees a leak otherwise).
    delete media;
}

// The host part goes to the resolver; a name that does not resolve falls back to the local
// addresses (here none usable, so the answer follows the lookup).
TEST_F(MediaSessionTest, HostPbxThatDoesNotResolve)
{
    const struct {
        const char* hostPbx;
        const char* looked;
    } cases[] = {{"  pbx1.test:5061", "pbx1.test"}, {"pbx2.test", "pbx2.test"}};
    std::vector<IMedia*> sessions;
    size_t closed = 0;
    user.onEvent = [&](IMedia* m, const std::string& e) {
        if (e == "init") m->Close();
        if (e == "close" && ++closed == sessions.size()) mux->Shutdown();
    };
    for (auto& c : cases) {
        sessions.push_back(provider->CreateMedia(mux, &user, nullptr, 0));
        Initialize(sessions.back(), c.hostPbx);
    }
    EXPECT_TRUE(user.events.empty()) << "the answers wait for the lookups";
    RunToClose();
    // Each session answers, then closes; the lookups end in either order.
    std::sort(user.events.begin(), user.events.end());
    EXPECT_EQ(user.events, (std::vector<std::string>{"close", "close", "init", "init"}));
    std::vector<std::string> calls = backend.Calls();
    for (auto& c : cases) EXPECT_NE(std::find(calls.begin(), calls.end(), c.looked), calls.end()) << c.hostPbx;
    for (IMedia* m : sessions) delete m;
}

TEST_F(MediaSessionTest, CloseWhileTheHostLookupIsPendingCompletesAfterIt)
{
    backend.Block("pbx.test");
    IMedia* media = provider->CreateMedia(mux, &user, nullptr, 0);
    Initialize(media, "pbx.test");
    media->Close();
    FnTimer later(mux, [&](FnTimer*) {
        EXPECT_EQ(user.events, std::vector<std::string>{}) << "closed before the lookup ended";
        backend.Release("pbx.test");
    });
    later.Start(50);
    RunToClose();
    EXPECT_EQ(user.events, std::vector<std::string>{"close"});
    delete media;
}

TEST_F(MediaSessionTest, ProvidesACertificateWhenTheContextHasNone)
{
    std::unique_ptr<ISSLSocketContext> bare(GetSSLProvider()->CreateSSLSocketContext(nullptr));
    bare->SetDTLS(true);
    size_t len = 0;
    ASSERT_EQ(bare->GetCertificateFingerprint(&len), nullptr);
    IMedia* media = provider->CreateMedia(mux, &user, nullptr, 0);
    Initialize(media, nullptr, bare.get());
    byte* fingerprint = bare->GetCertificateFingerprint(&len);
    ASSERT_NE(fingerprint, nullptr);
    std::vector<byte> first(fingerprint, fingerprint + len);

    // A context with a certificate keeps it.
    IMedia* second = provider->CreateMedia(mux, &user, nullptr, 0);
    Initialize(second, nullptr, bare.get());
    fingerprint = bare->GetCertificateFingerprint(&len);
    EXPECT_EQ(std::vector<byte>(fingerprint, fingerprint + len), first);
    int closes = 0;
    user.onEvent = [&](IMedia*, const std::string& e) {
        if (e == "close" && ++closes == 2) mux->Shutdown();
    };
    media->Close();
    second->Close();
    RunToClose();
    delete media;
    delete second;
}

TEST_F(MediaSessionTest, DeletedBeforeCloseCompleteIsAProgrammingError)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            backend.Block("pbx.test");
            IMedia* media = provider->CreateMedia(mux, &user, nullptr, 0);
            Initialize(media, "pbx.test");
            delete media;
        },
        "Media::~Media deleted without waiting for MediaCloseComplete");
}

} // namespace
