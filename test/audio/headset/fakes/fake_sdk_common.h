#pragma once
// What the fake vendor libraries share: the calls they record, the records, texts and
// lists they hand out (counted until freed), and their thread.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "audio/headset/headset_device_info.h"
#include "test/audio/headset/fakes/fake_sdk_thread.h"

class FakeSdk {
public:
    std::mutex m;  // guards everything of the fake library, its devices too

    void Record(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[1024];
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(line, sizeof(line), fmt, ap);
        va_end(ap);
        std::lock_guard<std::mutex> lock(m);
        calls += line;
        calls += '\n';
    }
    size_t Calls(char* out, size_t cap)
    {
        std::lock_guard<std::mutex> lock(m);
        if (cap) snprintf(out, cap, "%s", calls.c_str());
        return calls.size();
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> lock(m);
        calls.clear();
    }
    int Outstanding()
    {
        std::lock_guard<std::mutex> lock(m);
        return outstanding;
    }
    // Called with m held.
    HeadsetDeviceInfo Info(unsigned short id, unsigned short productId, unsigned short vendorId, const std::string& name)
    {
        HeadsetDeviceInfo info = {};
        info.deviceId = id;
        info.productId = productId;
        info.vendorId = vendorId;
        info.name = strdup(name.c_str());
        info.secondText = strdup("usb");
        info.connectionKind = 1;
        info.connectionId = 0x1122334455667788ull;
        outstanding++;
        return info;
    }
    void FreeInfo(HeadsetDeviceInfo info)
    {
        free(info.name);
        free(info.secondText);
        Freed();
    }
    char* Text(const char* text)
    {
        std::lock_guard<std::mutex> lock(m);
        outstanding++;
        return strdup(text);
    }
    void FreeText(char* text)
    {
        free(text);
        Freed();
    }
    unsigned* Features(unsigned* count, unsigned feature)
    {
        *count = 3;
        std::lock_guard<std::mutex> lock(m);
        outstanding++;
        return new unsigned[3]{1000, feature, 2000};
    }
    void FreeFeatures(unsigned* features)
    {
        delete[] features;
        Freed();
    }
    HeadsetSettings* Settings()
    {
        static char text[] = "on";
        static unsigned char level = 3;
        auto* s = new HeadsetSettings{2, new HeadsetSetting[2], 0};
        s->settings[0] = {(char*)"1", (char*)"Ring", (char*)"Sound", 1, text};
        s->settings[1] = {(char*)"2", (char*)"Level", (char*)"Sound", 2, &level};
        std::lock_guard<std::mutex> lock(m);
        outstanding++;
        return s;
    }
    void FreeSettings(HeadsetSettings* s)
    {
        delete[] s->settings;
        delete s;
        Freed();
    }
    HeadsetPairingList* PairingList()
    {
        auto* l = new HeadsetPairingList{1, 0, new HeadsetPairedEntry[1]};
        l->entries[0] = {(char*)"phone", {1, 2, 3, 4, 5, 6}, 1};
        std::lock_guard<std::mutex> lock(m);
        outstanding++;
        return l;
    }
    void FreePairingList(HeadsetPairingList* l)
    {
        delete[] l->entries;
        delete l;
        Freed();
    }

    FakeSdkThread thread;
    std::string calls;
    int outstanding = 0;

private:
    void Freed()
    {
        std::lock_guard<std::mutex> lock(m);
        outstanding--;
    }
};
