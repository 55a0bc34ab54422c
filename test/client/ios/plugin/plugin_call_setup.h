#pragma once
// hublioPlugin set up for an audio call with aiortc (the program test, the driver test, the
// benchmark): only a loopback address as its machine's interface, a microphone that plays the
// test tone, a speaker that records into its folder and a render view that records there too.
#include <string>

#include "test/client/ios/plugin/plugin_child.h"
#include "test/remote_services/call/call_tone.h"

inline std::string SpeakerFile(const PluginChild& plugin)
{
    return plugin.dir + "/speaker.raw";
}

// hublioPlugin's render view: the luma planes of the pictures it shows.
inline std::string ViewFile(const PluginChild& plugin)
{
    return plugin.dir + "/view";
}

// The environment of a hublioPlugin whose media sees only address; writes the microphone's file.
// Without view hublioPlugin has no render view (and decodes no peer's video).
inline PluginChild::Environment CallEnvironment(const PluginChild& plugin, const std::string& address,
                                                bool view = true)
{
    std::string microphone = plugin.dir + "/microphone.raw";
    // One second of the tone, a whole number of periods: it loops without a seam.
    WritePcm16File(microphone, ToneSamples(48000, 48000, 0.25));
    PluginChild::Environment env = {{"HUBLIO_LOCAL_ADDRESSES", "en0=" + address},
                                    {"HUBLIO_AUDIO_MICROPHONE", microphone},
                                    {"HUBLIO_AUDIO_SPEAKER", SpeakerFile(plugin)}};
    if (view) env.push_back({"HUBLIO_VIDEO_VIEW", ViewFile(plugin)});
    return env;
}
