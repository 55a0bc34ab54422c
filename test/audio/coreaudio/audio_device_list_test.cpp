#include "audio/coreaudio/audio_device_list.h"

#include <gtest/gtest.h>

#include "test/audio/coreaudio/ios_dsp_fixture.h"

namespace {

class AudioDeviceListTest : public testing::Test {
protected:
    void SetUp() override { CoreAudioSimReset(); }
    void TearDown() override { CoreAudioSimReset(); }

    std::vector<std::string> Entries()
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < list.Count(); i++) {
            const AudioDeviceEntry& e = list.Entry(i);
            std::string id = e.id;
            for (char& c : id) c = c == '\n' ? '|' : c;
            char caps[16];
            snprintf(caps, sizeof(caps), "%x", e.capabilities);
            out.push_back(id + " " + std::to_string(e.type) + " " + caps + " " + e.name);
        }
        return out;
    }

    AudioDeviceList list{"Default"};
    HeadsetDevices headsets;
};

TEST_F(AudioDeviceListTest, BuiltInMicrophoneAndSpeakersMakeOnePair)
{
    AudioObjectID mic = CoreAudioSimAddDevice(Microphone("MacBook Pro Microphone", "mic"));
    // Built-in speakers that also report input channels are taken as output only.
    SimAudioDevice speakers = Speaker("MacBook Pro Speakers", "spk");
    speakers.inputChannels = 1;
    AudioObjectID spk = CoreAudioSimAddDevice(speakers);
    ASSERT_TRUE(list.Read(&headsets));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"| 3 7 Default", "mic|spk 3 3 MacBook Pro Microphone + Speakers"}));
    EXPECT_EQ(list.Entry(1).similarity, 12u);
    EXPECT_EQ(list.Entry(1).input, mic);
    EXPECT_EQ(list.Entry(1).output, spk);
    EXPECT_TRUE(headsets.names.empty());
}

TEST_F(AudioDeviceListTest, DefaultFullDuplexDeviceComesFirstAndOddDevicesAreSkipped)
{
    CoreAudioSimAddDevice({"Interface", "pci-if", "", kAudioDeviceTransportTypePCI, 2, 2, 48000});
    AudioObjectID usb = CoreAudioSimAddDevice(UsbHeadset());
    CoreAudioSimAddDevice({"Bluetooth Mic", "bt-mic", "BT:12:34", kAudioDeviceTransportTypeBluetooth, 1, 0, 16000});
    CoreAudioSimAddDevice({"Aggregate", "agg", "", kAudioDeviceTransportTypeAggregate, 2, 2, 48000});
    CoreAudioSimAddDevice({"", "nameless", "", kAudioDeviceTransportTypeUSB, 1, 1, 48000});
    CoreAudioSimAddDevice({"Silent", "silent", "", kAudioDeviceTransportTypeUSB, 0, 0, 48000});
    CoreAudioSimSetDefaultInput(usb);
    CoreAudioSimSetDefaultOutput(usb);
    ASSERT_TRUE(list.Read(&headsets));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"| 3 7 Default", "usb-headset|usb-headset 2 17 USB Headset",
                                                   "pci-if|pci-if 3 7 Interface"}));
    // The Bluetooth microphone has no output to pair with, but its ids go to the providers.
    EXPECT_EQ(headsets.names, (std::vector<std::string>{"USB Headset", "Bluetooth Mic"}));
    EXPECT_EQ(headsets.vendorIds, (std::vector<u16>{0x1a2b, 0}));
    EXPECT_EQ(headsets.productIds, (std::vector<u16>{0x3c4d, 0}));

    CoreAudioSimAddDevice(Speaker("Speakers", "spk"));
    ASSERT_TRUE(list.Read(&headsets));
    EXPECT_EQ(Entries().back(), "bt-mic|spk 2 13 Bluetooth Mic + Speakers");
}

TEST_F(AudioDeviceListTest, PairsWithTheMostSimilarNamesComeFirst)
{
    CoreAudioSimAddDevice(Microphone("Desk Microphone", "m1"));
    CoreAudioSimAddDevice(Microphone("Studio Array Mic", "m2"));
    CoreAudioSimAddDevice(Speaker("Loud Speaker", "s1"));
    CoreAudioSimAddDevice(Speaker("Studio Array Out", "s2"));
    // Only m2 and s2 share a prefix ("Studio Array ", 13 characters); the others keep their order.
    ASSERT_TRUE(list.Read(nullptr));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"| 3 7 Default", "m2|s2 3 3 Studio Array Mic + Out",
                                                   "m1|s1 3 3 Desk Microphone + Loud Speaker",
                                                   "m1|s2 3 3 Desk Microphone + Studio Array Out",
                                                   "m2|s1 3 3 Studio Array Mic + Loud Speaker"}));
}

TEST_F(AudioDeviceListTest, PairNames)
{
    struct Case {
        const char* in;
        const char* out;
        const char* name;
        unsigned similarity;
    } cases[] = {
        {"MacBook Pro Microphone", "MacBook Pro Speakers", "MacBook Pro Microphone + Speakers", 12},
        {"MacBook Pro", "MacBook Pro  Speakers", "MacBook Pro + Speakers", 13},  // spaces at the cut skipped
        {"Left Headset", "Right Headset", "Left Headset + Right Headset", 0},   // a common suffix cuts nothing
        {"Mic", "Mics", "Mic + Mics", 0},                                       // three characters count as none
        {"Same Name", "Same Name", "Same Name", 9},
        {"Headset", "Headset Out", "Headset + Out", 8},
        {"", "Speakers", "Speakers", 0},
        {"Mic", "", "Mic", 0},
    };
    for (const Case& c : cases) {
        unsigned similarity = 99;
        EXPECT_EQ(AudioDeviceList::PairName(c.in, c.out, &similarity), c.name) << c.in << " / " << c.out;
        EXPECT_EQ(similarity, c.similarity) << c.in << " / " << c.out;
    }
}

TEST_F(AudioDeviceListTest, ModelUidIds)
{
    struct Case {
        const char* model;
        u16 vendor;
        u16 product;
    } cases[] = {
        {"Headset:1a2b:3C4d", 0x1a2b, 0x3c4d}, {":1A2B:3C4D", 0x1a2b, 0x3c4d}, {"1a2b:3c4d", 0, 0},
        {"Headset:1a2b-3c4d", 0, 0},           {"Headset:1a2g:3c4d", 0, 0},   {"Headset:1a2b:3c4d:", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        u16 v = 7, p = 7;
        AudioDeviceList::ParseModelUid(c.model, &v, &p);
        EXPECT_EQ(v, c.vendor) << c.model;
        EXPECT_EQ(p, c.product) << c.model;
    }
}

TEST_F(AudioDeviceListTest, LookupsAndAFailedRead)
{
    CoreAudioSimAddDevice(UsbHeadset("Jab 75", "AppleUSB:Jab 75:1"));
    CoreAudioSimAddDevice(Microphone("Mic", "mic"));
    CoreAudioSimAddDevice(Speaker("Out", "Jab 75 out"));
    ASSERT_TRUE(list.Read(nullptr));
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.FindHeadset("Jab 75"), 1u);
    EXPECT_EQ(list.FindHeadset("out"), 3u);   // only in the output part of an id
    EXPECT_EQ(list.FindHeadset("mic"), 3u);   // not a USB or Bluetooth entry
    EXPECT_EQ(list.IndexOf("mic\nJab 75 out"), 2u);
    EXPECT_EQ(list.IndexOf("mic"), 0u);
    EXPECT_EQ(list.IndexOf(nullptr), 0u);
    EXPECT_EQ(list.Entry(3).id, "\n");

    CoreAudioSimFail("AudioObjectGetPropertyDataSize", kAudioHardwarePropertyDevices, kAudioHardwareUnspecifiedError);
    CoreAudioSimRemoveDevice(CoreAudioSimDefaultInput());
    EXPECT_FALSE(list.Read(nullptr));
    EXPECT_EQ(list.Count(), 3u);
}

}  // namespace
