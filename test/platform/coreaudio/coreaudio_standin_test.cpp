#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/coreaudio/audio_toolbox.h"
#include "platform/coreaudio/coreaudio_testing.h"

namespace {

class CoreAudioStandIn : public testing::Test {
protected:
    void SetUp() override { CoreAudioSimReset(); }
    void TearDown() override { CoreAudioSimReset(); }
};

std::string StringProperty(AudioObjectID device, AudioObjectPropertySelector selector)
{
    AudioObjectPropertyAddress a = {selector, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
    CFStringRef s = nullptr;
    UInt32 size = sizeof(s);
    if (AudioObjectGetPropertyData(device, &a, 0, nullptr, &size, &s)) return "(failed)";
    char text[256];
    std::string out = CFStringGetCString(s, text, sizeof(text), kCFStringEncodingUTF8) ? text : "(too long)";
    CFRelease(s);
    return out;
}

std::vector<AudioObjectID> Devices()
{
    AudioObjectPropertyAddress a = {kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal,
                                    kAudioObjectPropertyElementMain};
    UInt32 size = 0;
    EXPECT_EQ(AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &a, 0, nullptr, &size), 0);
    std::vector<AudioObjectID> ids(size / sizeof(AudioObjectID));
    EXPECT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &a, 0, nullptr, &size, ids.data()), 0);
    return ids;
}

OSStatus CountDeviceChanges(AudioObjectID, UInt32 n, const AudioObjectPropertyAddress* addresses, void* data)
{
    for (UInt32 i = 0; i < n; i++)
        if (addresses[i].mSelector == kAudioHardwarePropertyDevices) ++*(std::atomic<int>*)data;
    return 0;
}

TEST_F(CoreAudioStandIn, DeviceTablePropertiesAndListenersFromAnotherThread)
{
    std::atomic<int> changes{0};
    AudioObjectPropertyAddress devs = {kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal,
                                       kAudioObjectPropertyElementMain};
    ASSERT_EQ(AudioObjectAddPropertyListener(kAudioObjectSystemObject, &devs, CountDeviceChanges, &changes), 0);
    std::vector<AudioObjectID> ids;
    std::thread([&] { ids = CoreAudioSimAddDefaultDevices(); }).join();
    EXPECT_EQ(changes.load(), 3);
    EXPECT_EQ(Devices(), ids);
    EXPECT_EQ(StringProperty(ids[0], kAudioObjectPropertyName), "USB Headset");
    EXPECT_EQ(StringProperty(ids[0], kAudioDevicePropertyModelUID), "USB Headset:0b0e:0300");
    EXPECT_EQ(StringProperty(ids[1], kAudioDevicePropertyModelUID), "(failed)");
    AudioObjectID def = 0;
    UInt32 size = sizeof(def);
    ASSERT_EQ(AudioHardwareGetProperty(kAudioHardwarePropertyDefaultInputDevice, &size, &def), 0);
    EXPECT_EQ(def, ids[1]);

    // The UID finds its device; the stream configuration shows the channels per direction.
    CFStringRef uid = CFStringCreateWithCString(kCFAllocatorDefault, "BuiltInSpeakerDevice", kCFStringEncodingUTF8);
    AudioObjectPropertyAddress tr = {kAudioHardwarePropertyTranslateUIDToDevice, kAudioObjectPropertyScopeGlobal,
                                     kAudioObjectPropertyElementMain};
    AudioObjectID found = 0;
    size = sizeof(found);
    EXPECT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &tr, sizeof(uid), &uid, &size, &found), 0);
    EXPECT_EQ(found, ids[2]);
    CFRelease(uid);
    for (auto [scope, channels] : {std::pair{kAudioObjectPropertyScopeInput, 0u}, {kAudioObjectPropertyScopeOutput, 2u}}) {
        AudioObjectPropertyAddress sc = {kAudioDevicePropertyStreamConfiguration, scope, kAudioObjectPropertyElementMain};
        ASSERT_EQ(AudioObjectGetPropertyDataSize(ids[2], &sc, 0, nullptr, &size), 0);
        std::vector<unsigned char> bytes(size);
        ASSERT_EQ(AudioObjectGetPropertyData(ids[2], &sc, 0, nullptr, &size, bytes.data()), 0);
        const AudioBufferList* list = (const AudioBufferList*)bytes.data();
        EXPECT_EQ(list->mNumberBuffers ? list->mBuffers[0].mNumberChannels : 0, channels);
    }

    // Removing the default input moves the default; the removed listener hears nothing more.
    std::thread([&] { CoreAudioSimRemoveDevice(ids[1]); }).join();
    EXPECT_EQ(changes.load(), 4);
    EXPECT_EQ(CoreAudioSimDefaultInput(), ids[0]);
    ASSERT_EQ(AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &devs, CountDeviceChanges, &changes), 0);
    CoreAudioSimRemoveDevice(ids[0]);
    EXPECT_EQ(changes.load(), 4);
}

// Counts the notifications of each default-device selector.
struct DefaultChanges {
    std::atomic<int> input{0}, output{0};
};

OSStatus CountDefaultChanges(AudioObjectID, UInt32 n, const AudioObjectPropertyAddress* addresses, void* data)
{
    DefaultChanges* c = (DefaultChanges*)data;
    for (UInt32 i = 0; i < n; i++) {
        if (addresses[i].mSelector == kAudioHardwarePropertyDefaultInputDevice) ++c->input;
        if (addresses[i].mSelector == kAudioHardwarePropertyDefaultOutputDevice) ++c->output;
    }
    return 0;
}

// A new default is told to the listeners of its selector, a repeated one is not; a removed
// default moves to the next device that can take its role, whatever stands before it.
TEST_F(CoreAudioStandIn, DefaultDeviceChangesNotifyAndMoveWithinTheRole)
{
    DefaultChanges changes;
    AudioObjectPropertyAddress in = {kAudioHardwarePropertyDefaultInputDevice, kAudioObjectPropertyScopeGlobal,
                                     kAudioObjectPropertyElementMain};
    AudioObjectPropertyAddress out = in;
    out.mSelector = kAudioHardwarePropertyDefaultOutputDevice;
    ASSERT_EQ(AudioObjectAddPropertyListener(kAudioObjectSystemObject, &in, CountDefaultChanges, &changes), 0);
    ASSERT_EQ(AudioObjectAddPropertyListener(kAudioObjectSystemObject, &out, CountDefaultChanges, &changes), 0);
    AudioObjectID speakers = CoreAudioSimAddDevice({"Speakers", "spk", "", kAudioDeviceTransportTypeBuiltIn, 0, 2, 48000});
    AudioObjectID mic = CoreAudioSimAddDevice({"Mic", "mic", "", kAudioDeviceTransportTypeBuiltIn, 1, 0, 48000});
    AudioObjectID headset = CoreAudioSimAddDevice({"Headset", "hs", "", kAudioDeviceTransportTypeUSB, 1, 2, 48000});

    CoreAudioSimSetDefaultInput(headset);
    EXPECT_EQ(changes.input.load(), 1);
    EXPECT_EQ(changes.output.load(), 0);
    CoreAudioSimSetDefaultOutput(speakers);
    EXPECT_EQ(changes.output.load(), 1);
    CoreAudioSimSetDefaultInput(headset);
    EXPECT_EQ(changes.input.load(), 1);
    // Speakers cannot take the input: refused, nothing told.
    EXPECT_EQ(AudioHardwareSetProperty(kAudioHardwarePropertyDefaultInputDevice, sizeof(speakers), &speakers),
              kAudioHardwareBadDeviceError);
    EXPECT_EQ(changes.input.load(), 1);

    CoreAudioSimRemoveDevice(headset);
    EXPECT_EQ(CoreAudioSimDefaultInput(), mic);
    EXPECT_EQ(changes.input.load(), 2);
    EXPECT_EQ(CoreAudioSimDefaultOutput(), speakers);
    EXPECT_EQ(changes.output.load(), 1);
    CoreAudioSimRemoveDevice(mic);
    EXPECT_EQ(CoreAudioSimDefaultInput(), 0u);
    EXPECT_EQ(changes.input.load(), 3);
    EXPECT_EQ(AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &in, CountDefaultChanges, &changes), 0);
    EXPECT_EQ(AudioObjectRemovePropertyListener(kAudioObjectSystemObject, &out, CountDefaultChanges, &changes), 0);
}

TEST_F(CoreAudioStandIn, ForcedStatusesHitTheChosenCalls)
{
    AudioObjectID mic = CoreAudioSimAddDevice({"Mic", "mic", "", kAudioDeviceTransportTypeBuiltIn, 1, 0, 16000});
    CoreAudioSimFail("AudioObjectGetPropertyData", kAudioObjectPropertyName, kAudioHardwareBadObjectError, 1, 1);
    EXPECT_EQ(StringProperty(mic, kAudioObjectPropertyName), "Mic");        // skipped
    EXPECT_EQ(StringProperty(mic, kAudioDevicePropertyDeviceUID), "mic");  // another selector
    EXPECT_EQ(StringProperty(mic, kAudioObjectPropertyName), "(failed)");   // forced
    EXPECT_EQ(StringProperty(mic, kAudioObjectPropertyName), "Mic");        // used up
    EXPECT_EQ(CoreAudioSimCalls("AudioObjectGetPropertyData"), 4u);
}

std::vector<float> captured;

OSStatus Capture(void* unit, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* ts, UInt32 bus, UInt32 frames,
                 AudioBufferList*)
{
    std::vector<float> buf(frames);
    AudioBufferList list = {1, {{1, (UInt32)(frames * sizeof(float)), buf.data()}}};
    OSStatus s = AudioUnitRender((AudioUnit)unit, flags, ts, bus, frames, &list);
    if (!s) captured.insert(captured.end(), buf.begin(), buf.end());
    return s;
}

OSStatus Play(void* next, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames, AudioBufferList* io)
{
    float* out = (float*)io->mBuffers[0].mData;
    for (UInt32 i = 0; i < frames; i++) out[i] = (float)(*(int*)next)++;
    return 0;
}

TEST_F(CoreAudioStandIn, HalUnitCapturesTheMicrophoneAndPlaysToTheSpeaker)
{
    AudioObjectID dev = CoreAudioSimAddDevice({"Box", "box", "", kAudioDeviceTransportTypeUSB, 1, 1, 16000});
    AudioComponentDescription desc = {kAudioUnitType_Output, kAudioUnitSubType_HALOutput, kAudioUnitManufacturer_Apple, 0, 0};
    AudioComponent comp = AudioComponentFindNext(nullptr, &desc);
    ASSERT_NE(comp, nullptr);
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(comp, &unit), 0);
    UInt32 on = 1;
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Input, 1, &on, sizeof(on)), 0);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Global, 0, &dev, sizeof(dev)), 0);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Global, 1, &dev, sizeof(dev)), 0);
    AudioStreamBasicDescription f = {8000, kAudioFormatLinearPCM,
                                     kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved,
                                     4, 1, 4, 1, 32, 0};
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1, &f, sizeof(f)), 0);
    EXPECT_EQ(AudioUnitInitialize(unit), kAudioUnitErr_FormatNotSupported);  // the HAL unit does not convert
    f.mSampleRate = 16000;
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1, &f, sizeof(f)), 0);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &f, sizeof(f)), 0);
    int next = 0;
    AURenderCallbackStruct in = {Capture, unit}, out = {Play, &next};
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioOutputUnitProperty_SetInputCallback, kAudioUnitScope_Global, 1, &in, sizeof(in)), 0);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &out, sizeof(out)), 0);
    EXPECT_EQ(AudioOutputUnitStart(unit), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(AudioUnitInitialize(unit), 0);
    ASSERT_EQ(AudioOutputUnitStart(unit), 0);

    captured.clear();
    CoreAudioSimFeedMicrophone(dev, {0.25f, -0.5f, 0.75f});
    CoreAudioSimPump(1);  // 16 frames
    EXPECT_EQ(captured.size(), 16u);
    EXPECT_EQ(std::vector<float>(captured.begin(), captured.begin() + 4), (std::vector<float>{0.25f, -0.5f, 0.75f, 0}));
    std::vector<float> spoken = CoreAudioSimTakeSpeaker(dev);
    ASSERT_EQ(spoken.size(), 16u);
    EXPECT_EQ(spoken[15], 15.0f);

    CoreAudioSimSetClockMode(SimClockMode::Stalled);
    CoreAudioSimPump(10);
    EXPECT_TRUE(CoreAudioSimTakeSpeaker(dev).empty());
    CoreAudioSimSetClockMode(SimClockMode::Manual);
    EXPECT_EQ(AudioOutputUnitStop(unit), 0);
    CoreAudioSimPump(10);
    EXPECT_TRUE(CoreAudioSimTakeSpeaker(dev).empty());
    EXPECT_EQ(AudioComponentInstanceDispose(unit), 0);
    EXPECT_TRUE(CoreAudioSimUnits().empty());
}

struct Source {
    std::vector<float> samples;
    size_t at = 0;
};

OSStatus Supply(AudioConverterRef, UInt32* packets, AudioBufferList* io, AudioStreamPacketDescription**, void* data)
{
    Source* s = (Source*)data;
    UInt32 n = std::min<UInt32>(*packets, (UInt32)(s->samples.size() - s->at));
    io->mBuffers[0].mData = s->samples.data() + s->at;
    io->mBuffers[0].mDataByteSize = n * 4;
    s->at += n;
    *packets = n;
    return 0;
}

TEST_F(CoreAudioStandIn, ConverterKeepsATonesFrequencyAndStopsWhenInputEnds)
{
    AudioStreamBasicDescription from = {48000, kAudioFormatLinearPCM, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked,
                                        4, 1, 4, 1, 32, 0};
    AudioStreamBasicDescription to = from;
    to.mSampleRate = 16000;
    AudioConverterRef c = nullptr;
    ASSERT_EQ(AudioConverterNew(&from, &to, &c), 0);
    Source src;
    for (int i = 0; i < 4800; i++) src.samples.push_back((float)sin(2 * M_PI * 1000 * i / 48000.0));
    std::vector<float> out(2000);
    AudioBufferList list = {1, {{1, (UInt32)(out.size() * 4), out.data()}}};
    UInt32 frames = 2000;
    ASSERT_EQ(AudioConverterFillComplexBuffer(c, Supply, &src, &frames, &list, nullptr), 0);
    EXPECT_EQ(frames, 1600u);  // 4800 at 48 kHz
    for (UInt32 i = 0; i < frames; i++) EXPECT_NEAR(out[i], sin(2 * M_PI * 1000 * i / 16000.0), 1e-4) << i;
    EXPECT_EQ(CoreAudioSimConverters(), 1u);
    EXPECT_EQ(AudioConverterDispose(c), 0);
}

}  // namespace
