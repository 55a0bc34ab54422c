#pragma once
// hublioPlugin's application run inside the test's process for an audio call: a private folder
// with its Documents, the running-apps entry there, only address as the machine's interface and a
// microphone that plays the test tone.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/documents/documents_dir.h"
#include "test/remote_services/call/call_tone.h"

// The folder made, or "" when it could not be made.
inline std::string PrepareInProcessCall(const std::string& name, const std::string& address)
{
    std::string pattern = "/tmp/" + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return "";
    const std::string dir = pattern, documents = dir + "/Documents";
    if (mkdir(documents.c_str(), 0700) != 0) return "";
    SetDocumentsDirectory(documents.c_str());
    setenv("HUBLIO_RUNNING_APPS", dir.c_str(), 1);
    setenv("HUBLIO_LOCAL_ADDRESSES", ("en0=" + address).c_str(), 1);
    const std::string microphone = dir + "/microphone.raw";
    WritePcm16File(microphone, ToneSamples(48000, 48000, 0.25));
    setenv("HUBLIO_AUDIO_MICROPHONE", microphone.c_str(), 1);
    return dir;
}
