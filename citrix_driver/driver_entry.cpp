// The driver's entry points, called through the client's glue, and its process-wide state.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <unistd.h>

#include "citrix_driver/citrix_virtual_channel.h"
#include "citrix_driver/driver_state.h"
#include "citrix_driver/driver_trace.h"
#include "citrix_driver/hublio_plugin_app.h"
#include "platform/citrix_vc/citrix_vc.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/socket_file.h"
#include "sdk/common/wire/byte_writer.h"

namespace {

struct DriverGlobals {
    std::string socketPath;
    vstd::list<CitrixVirtualChannel> channels;
    pthread_t ioMuxThread;
    bool ioMuxThreadRunning = false;
    void* outBufContext = nullptr;
    POUTBUFRESERVEPROC outBufReserve = nullptr;
    POUTBUFAPPENDPROC outBufAppend = nullptr;
    POUTBUFWRITEPROC outBufWrite = nullptr;
    PAPPENDVDHEADERPROC appendVdHeader = nullptr;
    PQUEUEVIRTUALWRITEPROC queueVirtualWrite = nullptr;
    u16 maxDataSize = 0;
    u16 channelNumber = 0;
    bool pollLogged = false;
};

DriverGlobals& G()
{
    static DriverGlobals g;
    return g;
}

const char channelName[] = "DIVIDER";

void* RunIoMuxThread(void* arg)
{
    DriverTrace("RunIoMux thread=%p\n", (void*)pthread_self());
    static_cast<CitrixVirtualChannel*>(arg)->RunIoMux();
    return nullptr;
}

void* TerminateHublioPluginThread(void* arg)
{
    DriverTrace("TerminateHublioPlugin thread=%p\n", (void*)pthread_self());
    static_cast<CitrixVirtualChannel*>(arg)->TerminateHublioPlugin();
    return nullptr;
}

void ICADataArrival(void* hookData, u16 channel, const byte* data, u16 len)
{
    CitrixVirtualChannel* c = CitrixVirtualChannel::FindByChannel(channel);
    if (!c) {
        DriverTrace("ICADataArrival channel not found! %d pVd %p\n", channel, hookData);
        return;
    }
    DriverTrace("ICADataArrival channel=%d dataLength=%d threadId=%p\n", channel, len, (void*)pthread_self());
    c->ArrivalFromSession(data, len);
}

int FailOpen(int rc)
{
    DriverTraceClose();
    return rc;
}

}  // namespace

u16 DriverMaxDataSize()
{
    return G().maxDataSize;
}

int DriverOpen(VD* vd)
{
    DriverGlobals& g = G();
    GetTraceDirectory();
    DriverTraceOpen(DriverTracePath().c_str());
    const char* tmp = getenv("TMPDIR");
    const char* home = getenv("HOME");
    DriverTrace("DriverOpen entered tmpDir:%s homeDir:%s\n", tmp ? tmp : "(null)", home ? home : "(null)");
    g.socketPath = DriverSocketPath();
    DriverTrace("DriverOpen citrixPipe:%s\n", g.socketPath.c_str());

    OPENVIRTUALCHANNEL open = {};
    open.name = channelName;
    u16 size = sizeof(open);
    DriverTrace("DriverOpen: opening channel %s\n", channelName);
    int rc = vd->call(vd, VDxQueryInformation, VdOpenVirtualChannel, &open, &size);
    if (rc != CLIENT_STATUS_SUCCESS) {
        DriverTrace("DriverOpen: Could not open (%s) rc=%d\n", channelName, rc);
        return FailOpen(rc);
    }
    g.channelNumber = open.channel;
    CitrixVirtualChannel* channel = new CitrixVirtualChannel(open.channel, g.socketPath.c_str());
    g.channels.push_back(channel);
    channel->CreateLoop();
    vd->privateData = channel;

    if (pthread_create(&g.ioMuxThread, nullptr, RunIoMuxThread, channel) != 0) {
        DriverTrace("DriverOpen failed to start iomux thread error\n");
        delete channel;
        vd->privateData = nullptr;
        return FailOpen(CLIENT_ERROR_THREAD_START);
    }
    g.ioMuxThreadRunning = true;

    VDWRITEHOOK hook = {};
    hook.channel = open.channel;
    hook.hookData = vd;
    hook.procedure = ICADataArrival;
    size = sizeof(hook);
    rc = vd->call(vd, VDxSetInformation, VdWriteHook, &hook, &size);
    DriverTrace("DriverOpen: writehook channel number=%u vdwh.pVdData=%p rc=%d\n", open.channel, (void*)vd, rc);
    if (rc != CLIENT_STATUS_SUCCESS) {
        DriverTrace("DriverOpen: Could not register write hook. rc %d\n", rc);
        return FailOpen(rc);
    }
    g.outBufContext = hook.outBufContext;
    g.outBufReserve = hook.outBufReserve;
    g.outBufAppend = hook.outBufAppend;
    g.outBufWrite = hook.outBufWrite;
    g.appendVdHeader = hook.appendVdHeader;
    g.queueVirtualWrite = hook.queueVirtualWrite;
    g.maxDataSize = hook.maximumWriteSize ? (u16)(hook.maximumWriteSize - 1) : 0;
    DriverTrace("DriverOpen:: hubli Registered gUsMaxDataSize=%d\n", g.maxDataSize);

    if (IsHublioPluginRunning()) DriverTrace("DriverOpen:: hubli Plugin already running!\n");
    else StartHublioPlugin();
    return CLIENT_STATUS_SUCCESS;
}

int DriverClose(VD* vd)
{
    DriverGlobals& g = G();
    DriverTrace("DriverClose citrixPipe:%s\n", g.socketPath.c_str());
    if (CitrixVirtualChannel* c = g.channels.first) {
        pthread_t t;
        int err = pthread_create(&t, nullptr, TerminateHublioPluginThread, c);
        if (err == 0) pthread_join(t, nullptr);
        else DriverTrace("DriverClose failed to start the terminating thread %d (%s)\n", err, strerror(err));
    }
    DriverTrace("DriverClose citrixPipe:%s\n", g.socketPath.c_str());
    // The loop is stopped and its thread joined before any channel goes, so that no socket,
    // timer or post of it calls into a deleted channel.
    if (g.ioMuxThreadRunning) {
        if (CitrixVirtualChannel* c = g.channels.first) c->StopLoop();
        pthread_join(g.ioMuxThread, nullptr);
        g.ioMuxThreadRunning = false;
    }
    DriverTraceClose();
    // The driver's own socket removed its file when it closed; a live one is hublioPlugin's.
    if (!g.socketPath.empty()) SocketFileRemoveStale(g.socketPath.c_str());
    while (CitrixVirtualChannel* c = g.channels.first) delete c;
    vd->privateData = nullptr;
    g.pollLogged = false;
    return CLIENT_STATUS_SUCCESS;
}

int DriverInfo(VD* vd, VDINFORMATION* info, u16* size)
{
    constexpr u16 infoSize = 52;
    *size = 16;
    if (info->byteCount < infoSize) {
        info->byteCount = infoSize;
        DriverTrace("DriverInfo buffer too small\n");
        return CLIENT_ERROR_BUFFER_TOO_SMALL;
    }
    info->byteCount = infoSize;
    byte* b = info->buffer;
    ByteWriter w(b, infoSize);
    w.Write16Le(infoSize);
    b[3] = 3;
    b[4] = 1;
    b[5] = 1;
    memcpy(b + 19, "ICA", 4);
    b[40] = b[41] = 0;
    ByteWriter ws(b + 48, 2);
    ws.Write16Le(G().maxDataSize);
    DriverTrace("DriverInfo entered max data size=%d\n", G().maxDataSize);
    return CLIENT_STATUS_SUCCESS;
}

int DriverPoll(VD* vd, VDPOLL* poll)
{
    DriverGlobals& g = G();
    if (!g.pollLogged) {
        g.pollLogged = true;
        DriverTrace("DriverPoll entered\n");
        DriverTrace("hublio:DriverPoll. Legacy Poll information: ulCurrentTime: %u. msg=%d\n", poll->currentTime,
                    poll->msg);
    }
    CitrixVirtualChannel* c = g.channels.first;
    if (!c) return CLIENT_STATUS_NO_DATA;
    return c->WriteHeadForSession([&g](const byte* data, size_t length) {
        DriverTrace("hublio:DriverPoll. pQueueVirtualWrite:%p len:%zu\n", (void*)data, length);
        if (g.outBufReserve(g.outBufContext, (u16)(length + 4)) != 0) return CLIENT_ERROR_NO_OUTBUF;
        DriverTrace("hublio:DriverPoll. pOutBufReserve Buffer to Write:%zu\n", length);
        int rc = g.appendVdHeader(g.outBufContext, g.channelNumber, (u16)length);
        if (rc != 0) {
            DriverTrace("hublio:DriverPoll. pAppendVdHeader failed:%d\n", rc);
            return rc;
        }
        rc = g.outBufAppend(g.outBufContext, data, (u16)length);
        if (rc != 0) {
            DriverTrace("hublio:DriverPoll. pOutBufAppend failed:%d\n", rc);
            return rc;
        }
        rc = g.outBufWrite(g.outBufContext);
        if (rc != 0) {
            DriverTrace("hublio:DriverPoll. pOutBufWrite failed:%d\n", rc);
            return rc;
        }
        DriverTrace("hublio:DriverPoll. pOutBufWrite ok\n");
        return 0;
    });
}

int DriverQueryInformation(VD* vd, VDQUERYINFORMATION* query, u16* size)
{
    DriverTrace("DriverQueryInformation puiSize:%d query:%d\n", *size, query->infoClass);
    return CLIENT_STATUS_SUCCESS;
}

int DriverSetInformation(VD* vd, VDQUERYINFORMATION* set, u16* size)
{
    DriverTrace("DriverSetInformation puiSize:%d set:%d\n", *size, set->infoClass);
    return CLIENT_STATUS_SUCCESS;
}

int DriverGetLastError(VD* vd, VDLASTERROR* error)
{
    DriverTrace("DriverGetLastError pVd=%p entered error=%d msg=%.*s\n", (void*)vd, error->error,
                (int)sizeof(error->message), error->message);
    return CLIENT_STATUS_SUCCESS;
}

vstd::list<CitrixVirtualChannel>& DriverChannels()
{
    return G().channels;
}

CitrixVirtualChannel* DriverFirstChannel()
{
    return G().channels.first;
}
