#pragma once
// The check of the executor fuzz targets on what the executors sent back: every reply is one
// whole JSON object of a "U" interface (or the relay's own), nothing cut off; else a trap.
#include <cstring>
#include <memory>
#include <string>

#include "sdk/common/json/json.h"
#include "test/remote_services/remote_executor_rig.h"

inline void CheckReplies(RemoteExecutorRig* rig)
{
    bool cut = false;
    for (std::string& text : rig->Replies(&cut)) {
        auto json = std::make_unique<json_io>(&text[0]);
        if (!json->decode()) __builtin_trap();
        const char* inf = json->get_string(0, "inf");
        if (!inf || (inf[0] != 'U' && strcmp(inf, "StaticVirtualChannel"))) __builtin_trap();
    }
    if (cut) __builtin_trap();
}
