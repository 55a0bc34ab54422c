// Session-side data through the driver's write hook, as pieces of any size, with the poll
// draining what the driver writes back. The driver is opened once, with its loop thread running.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/citrix_vc/citrix_vc.h"

namespace {

VDWRITEHOOK hook;
VD vd;
VDDRIVERTABLE table;

int Ok(void*)
{
    return 0;
}
int Reserve(void*, u16)
{
    return 0;
}
int Header(void*, u16, u16)
{
    return 0;
}
int Append(void*, const byte*, u16)
{
    return 0;
}

int Call(VD*, int kind, int infoClass, void* record, u16*)
{
    if (kind == VDxQueryInformation && infoClass == VdOpenVirtualChannel) {
        static_cast<OPENVIRTUALCHANNEL*>(record)->channel = 3;
        return 0;
    }
    if (kind == VDxSetInformation && infoClass == VdWriteHook) {
        auto* h = static_cast<VDWRITEHOOK*>(record);
        hook = *h;
        h->outBufReserve = Reserve;
        h->appendVdHeader = Header;
        h->outBufAppend = Append;
        h->outBufWrite = Ok;
        h->maximumWriteSize = 1600;
        return 0;
    }
    return 1;
}

void* Service(const char* name)
{
    static CTXMEM mem = {malloc, free};
    return strcmp(name, "CTXMEM") == 0 ? &mem : nullptr;
}

std::string dir;

void RemoveDir()
{
    for (const char* f : {"/citrix", "/hublioPlugin.txt", "/hublioPlugingTraceDir.txt"}) unlink((dir + f).c_str());
    rmdir(dir.c_str());
}

bool Open()
{
    // A private Documents directory: the session's announcement makes the driver bind there.
    char tmpl[] = "/tmp/hublio-relay-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    dir = tmpl;
    atexit(RemoveDir);
    setenv("HUBLIO_DOCUMENTS", dir.c_str(), 1);
    setenv("HUBLIO_RUNNING_APPS", dir.c_str(), 1);
    unsetenv("HUBLIO_OPEN_COMMAND");
    vd.call = Call;
    vd.getService = Service;
    VdGlueLoad(&table);
    return table.open(&vd) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool open = Open();
    if (!open || size < 1) return 0;
    // The first byte picks the piece size: the session cuts its frames anywhere.
    size_t piece = data[0] ? data[0] * 16u : size;
    data++;
    size--;
    for (size_t at = 0; at < size; at += piece) {
        size_t n = size - at < piece ? size - at : piece;
        hook.procedure(hook.hookData, 3, data + at, (u16)n);
    }
    VDPOLL poll = {};
    while (table.poll(&vd, &poll) == 0) {
    }
    return 0;
}
