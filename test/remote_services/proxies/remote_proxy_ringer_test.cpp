// The ringer proxy of an in-session instance driving the application's ringer executor across
// real framing: its queries and ringtone calls reach the executor's ringer, and the peer's
// devices and ringtones are mirrored into a real local ringer service (one without a platform
// ringer); the devices leave it when the remote client goes, the tones stay.
#include <gtest/gtest.h>

#include <algorithm>

#include "remote_services/proxies/remote_services_iringerio.h"
#include "test/remote_services/proxies/remote_proxy_fixture.h"

namespace {

class RemoteProxyRingerTest : public RemoteProxyTest {
protected:
    const RemoteServicesIRingerIo* Proxy() const { return static_cast<const RemoteServicesIRingerIo*>(ringer); }
    size_t Tones() const
    {
        size_t n = 0;
        for (RemoteMediaTone* t = Proxy()->Tones().first; t; t = t->next) n++;
        return n;
    }
};

TEST_F(RemoteProxyRingerTest, CallsReachTheExecutorsRinger)
{
    Connect();
    ExpectCalls<IRingerIo>(
        ringer,
        {
            {[](IRingerIo* p) { p->RingtoneStart("spk", 3, "bell"); }, {"ringer RingtoneStart spk 3 bell"}},
            {[](IRingerIo* p) { p->RingtoneStop("spk"); }, {"ringer RingtoneStop spk"}},
            {[](IRingerIo* p) { p->NotificationTonePlay("spk", 1, "ding"); },
             {"ringer NotificationTonePlay spk 1 ding"}},
            {[](IRingerIo* p) { p->RingtoneStart(nullptr, 0, nullptr); }, {"ringer RingtoneStart - 0 -"}},
            {[](IRingerIo* p) { p->QueryRingtones(nullptr); }, {"ringer AddDeviceIoUser", "ringer QueryRingtones ctx"}},
        });
    EXPECT_EQ(ringer->StartDevice(nullptr, nullptr, "spk", 1), nullptr);
    EXPECT_EQ(ringer->GetDeviceIoType("spk"), 0);
    // The client comes back and rings; when the session side goes away on the far side, the
    // ringing stops there.
    Connect();
    ringer->RingtoneStart("spk", 3, "bell");
    Carry();
    EXPECT_EQ(Take(), Events({"ringer RingtoneStart spk 3 bell"}));
    Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerDisconnected"})");
    Events gone = Take();
    EXPECT_NE(std::find(gone.begin(), gone.end(), "ringer RingtoneStop spk"), gone.end());
}

TEST_F(RemoteProxyRingerTest, PeersDevicesAndTonesMirrored)
{
    Connect();
    UDeviceIo* devices = ringerIo.deviceUser;
    URingtone* tones = ringerIo.ringtoneUser;
    ASSERT_NE(devices, nullptr);
    ASSERT_NE(tones, nullptr);
    devices->MediaIoDeviceAdded(&ringerIo, nullptr, "spk", 0, 4, "Speakers", true);
    devices->MediaIoQueryDevicesResult(&ringerIo, nullptr);
    tones->RingerIoRingtoneAdded(&ringerIo, nullptr, "bell", "Bell", true);
    // A second announcement of the same ringtone adds no mirror but is passed on again.
    tones->RingerIoRingtoneAdded(&ringerIo, nullptr, "bell", "Bell", true);
    tones->RingerIoQueryRingtonesResult(&ringerIo, nullptr);
    // A notification tone of the same ident is a mirror of its own.
    tones->RingerIoNotificationToneAdded(&ringerIo, nullptr, "bell", "Chime", false);
    tones->RingerIoQueryNotificationTonesResult(&ringerIo, nullptr);
    Carry();
    // (The local ringer lists no notification tones of a peer.)
    EXPECT_EQ(events.r.Take(), Events({"local add spk 0,4 Speakers", "local ringtone bell Bell"}));
    ASSERT_EQ(Tones(), 2u);
    EXPECT_EQ(Proxy()->Tones().first->kind, (unsigned)REMOTE_TONE_RINGTONE);
    EXPECT_EQ(Proxy()->Tones().last->kind, (unsigned)REMOTE_TONE_NOTIFICATION);
    EXPECT_EQ(Proxy()->Tones().last->title, "Chime");

    // Removing the ringtone leaves the notification tone.
    tones->RingerIoRingtoneRemoved(&ringerIo, nullptr, "bell", "Bell");
    tones->RingerIoRingtoneRemoved(&ringerIo, nullptr, "bell", "Bell");
    Carry();
    EXPECT_EQ(events.r.Take(), Events({"local ringtone gone bell"}));
    ASSERT_EQ(Tones(), 1u);
    EXPECT_EQ(Proxy()->Tones().first->kind, (unsigned)REMOTE_TONE_NOTIFICATION);

    // The client goes: its devices leave the local ringer, its tones stay.
    Disconnect();
    EXPECT_EQ(events.r.Take(), Events({"local remove spk"}));
    EXPECT_EQ(Proxy()->Devices().Devices().first, nullptr);
    EXPECT_EQ(Tones(), 1u);
}

}  // namespace
