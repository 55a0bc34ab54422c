#include <gtest/gtest.h>

#include "test/audio/coreaudio/ios_dsp_fixture.h"

namespace {

class IosDspUnits : public IosDspTest {
protected:
    // A USB headset at 48 kHz (run by two HAL units with converters), and built-in microphones
    // and speakers at 16 kHz; mic and spk are the defaults.
    void AddDevices()
    {
        usb = CoreAudioSimAddDevice(UsbHeadset("USB Headset", "usb-headset", 48000));
        CoreAudioSimAddDevice(Microphone("Mic", "mic"));
        CoreAudioSimAddDevice(Speaker("Spk", "spk"));
        mic2 = CoreAudioSimAddDevice(Microphone("Desk Mic", "mic2"));
        CoreAudioSimAddDevice(Speaker("Desk Spk", "spk2"));
        CoreAudioSimSetDefaultInput(CoreAudioSimDefaultInput());
    }
    std::vector<OSType> Units()
    {
        std::vector<OSType> out;
        for (const SimUnitInfo& u : CoreAudioSimUnits()) out.push_back(u.subType);
        return out;
    }
    AudioObjectID usb = 0, mic2 = 0;
    const char* hal = "usb-headset\nusb-headset";
    const char* pair = "mic2\nspk2";
};

TEST_F(IosDspUnits, OnePhysicalDeviceRunsOnTheHalUnitTwoOnVoiceProcessing)
{
    struct Case {
        SimAudioDevice in, out;
        const char* id;
        OSType subtype;
    } cases[] = {
        {UsbHeadset("H", "usb:hs"), UsbHeadset("H", "usb:hs"), "usb:hs\nusb:hs", kAudioUnitSubType_HALOutput},
        {Microphone("M", "usb:hs:1"), Speaker("S", "usb:hs:2"), "usb:hs:1\nusb:hs:2", kAudioUnitSubType_HALOutput},
        {Microphone("M", "BuiltInMicrophoneDevice"), Speaker("S", "BuiltInSpeakerDevice"),
         "BuiltInMicrophoneDevice\nBuiltInSpeakerDevice", kAudioUnitSubType_VoiceProcessingIO},
        {Microphone("M", "Dock:input"), Speaker("S", "Dock:output"), "Dock:input\nDock:output", kAudioUnitSubType_HALOutput},
        {Microphone("M", "Dock:inputs"), Speaker("S", "Dock:output"), "Dock:inputs\nDock:output",
         kAudioUnitSubType_VoiceProcessingIO},
        {Microphone("M", "BuiltInMicrophoneDevice"), Speaker("S", "BuiltInSpeakerDevice"), "\n",
         kAudioUnitSubType_VoiceProcessingIO},  // the defaults
    };
    for (const Case& c : cases) {
        CoreAudioSimReset();
        CoreAudioSimSetDefaultInput(CoreAudioSimAddDevice(c.in));
        if (c.out.uid != c.in.uid) CoreAudioSimSetDefaultOutput(CoreAudioSimAddDevice(c.out));
        Create();
        Start(c.id);
        EXPECT_EQ(access->Subtype(), c.subtype) << c.id;
        EXPECT_EQ(CoreAudioSimUnits().size(), c.subtype == kAudioUnitSubType_HALOutput ? 2u : 1u) << c.id;
        for (const SimUnitInfo& u : CoreAudioSimUnits()) {
            EXPECT_TRUE(u.initialized && u.started) << c.id;
            EXPECT_EQ(u.subType, c.subtype) << c.id;
        }
        CloseDsp();
        EXPECT_TRUE(CoreAudioSimUnits().empty());
    }
}

TEST_F(IosDspUnits, AQuickStopAndStartKeepsTheUnitsAndTheDelayedOffReleasesThem)
{
    AddDevices();
    Create();
    Start(hal);
    unsigned made = CoreAudioSimCalls("AudioComponentInstanceNew");
    EXPECT_EQ(made, 2u);
    dsp->StopDevice(hal);
    dsp->StopDevice(hal);
    EXPECT_EQ(Logged("StopDevice delay"), 1);
    Advance(990);
    Start(hal);
    Advance(1000);
    EXPECT_EQ(CoreAudioSimCalls("AudioUnitUninitialize"), 0u);
    EXPECT_EQ(CoreAudioSimCalls("AudioComponentInstanceDispose"), 0u);
    EXPECT_EQ(CoreAudioSimCalls("AudioComponentInstanceNew"), made);
    EXPECT_EQ(access->Route(), "001");

    dsp->StopDevice(hal);
    Advance(1000);
    EXPECT_EQ(Logged("Codec mode change after delay"), 1);
    EXPECT_TRUE(CoreAudioSimUnits().empty());
    EXPECT_EQ(CoreAudioSimConverters(), 0u);
    EXPECT_EQ(access->Route(), "000");
    EXPECT_EQ(Logged("update_dsp releaseAudioSession"), 1);
}

TEST_F(IosDspUnits, ChangingDeviceOrRateSetsTheUnitsUpAgain)
{
    AddDevices();
    Create();
    Start(hal);
    EXPECT_TRUE(access->HasConverters());
    // The rate changes: the units stay, the converters are made anew for the new ratio.
    Start(hal, 8000);
    EXPECT_EQ(CoreAudioSimCalls("AudioUnitUninitialize"), 2u);
    EXPECT_EQ(CoreAudioSimCalls("AudioComponentInstanceDispose"), 0u);
    EXPECT_EQ(CoreAudioSimCalls("AudioConverterNew"), 4u);
    EXPECT_EQ(CoreAudioSimConverters(), 2u);
    // Another physical device: voice processing, so the HAL units go.
    Start(pair);
    EXPECT_EQ(Units(), (std::vector<OSType>{kAudioUnitSubType_VoiceProcessingIO}));
    EXPECT_EQ(CoreAudioSimConverters(), 0u);
    EXPECT_EQ(CoreAudioSimUnits()[0].inputDevice, mic2);
    EXPECT_NE(CoreAudioSimDefaultInput(), mic2);  // the default moved only while the unit was made
    EXPECT_EQ(Logged("update_dsp AudioOutputUnitStop 5"), 2);  // one I/O cycle answered each stop
}

TEST_F(IosDspUnits, AStopWithoutRenderCallbacksWaits56Polls)
{
    AddDevices();
    Create();
    Start(hal);
    CoreAudioSimSetClockMode(SimClockMode::Stalled);
    sleeps = 0;
    Start(pair);
    EXPECT_EQ(sleeps, 56);
    EXPECT_EQ(Logged("update_dsp AudioOutputUnitStop 280"), 1);
    EXPECT_EQ(Units(), (std::vector<OSType>{kAudioUnitSubType_VoiceProcessingIO}));
}

TEST_F(IosDspUnits, ALargeCaptureIsRenderedInPiecesInTimeOrder)
{
    CoreAudioSimSetDefaultInput(CoreAudioSimAddDevice(UsbHeadset()));
    Create();
    Start("usb-headset\nusb-headset");
    std::vector<float> fed;
    for (int i = 0; i < 4000; i++) fed.push_back((float)i / 4096);
    CoreAudioSimFeedMicrophone(CoreAudioSimDefaultInput(), fed);
    u32 from = access->Capture().writeIndex.load();
    std::vector<UInt32> before = CoreAudioSimRenderSizes();
    CoreAudioSimPumpFrames(4000);
    std::vector<UInt32> sizes = CoreAudioSimRenderSizes();
    EXPECT_EQ(std::vector<UInt32>(sizes.begin() + (long)before.size(), sizes.end()), (std::vector<UInt32>{2880, 1120}));
    std::vector<float> ring(4000);
    EXPECT_EQ(access->Capture().writeIndex.load(), (from + 4000) % ios_dsp::captureRingSize);
    access->Capture().Read(from, ring.data(), 4000);
    EXPECT_EQ(ring, fed);
}

TEST_F(IosDspUnits, TheDefaultEntryTurnsTheRouteFlags)
{
    AddDevices();
    Create();
    struct Step {
        const char* id;
        const char* route;  // handset, handsfree, headset
    } steps[] = {{"\n", "101"}, {"\n", "100"}, {"mic\nspk", "010"}, {"\n", "100"}, {hal, "001"}, {"\n", "100"}};
    for (const Step& s : steps) {
        Start(s.id);
        EXPECT_EQ(access->Route(), s.route) << s.id;
    }
    // An id that is not in the list stands for the defaults too.
    dsp->StopDevice(nullptr);
    Pass(1000);
    Start("no such device");
    EXPECT_EQ(access->Route(), "101");
}

}  // namespace
