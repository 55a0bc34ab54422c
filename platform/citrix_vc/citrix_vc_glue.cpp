#include "platform/citrix_vc/citrix_vc.h"

#include <atomic>

namespace {

const char* const serviceNames[] = {"CTXMEM", "CTXMODULE", "CTXTMR", "CTXLOG", "CTXMEMINI", "CTXKBD",
                                    "CTXOS", "CTXWND", "CTXFILE", "CTXPATH", "CTXGRAPH"};
constexpr int serviceCount = sizeof(serviceNames) / sizeof(serviceNames[0]);
// Looked up once per open; the memory service is read by every thread of the driver.
std::atomic<void*> services[serviceCount];

int GlueOpen(VD* vd)
{
    for (int i = 0; i < serviceCount; i++) services[i].store(vd->getService ? vd->getService(serviceNames[i]) : nullptr);
    return DriverOpen(vd);
}

int GlueClose(VD* vd)
{
    return DriverClose(vd);
}

int GlueInfo(VD* vd, VDINFORMATION* info, u16* size)
{
    return DriverInfo(vd, info, size);
}

int GluePoll(VD* vd, VDPOLL* poll)
{
    return DriverPoll(vd, poll);
}

int GlueQueryInformation(VD* vd, VDQUERYINFORMATION* query, u16* size)
{
    if (query->infoClass != VdLastError) return DriverQueryInformation(vd, query, size);
    if (query->byteCount < VdLastErrorSize || !query->buffer) return CLIENT_ERROR_BUFFER_TOO_SMALL;
    int rc = DriverGetLastError(vd, static_cast<VDLASTERROR*>(query->buffer));
    *size = VdLastErrorSize;
    return rc;
}

int GlueSetInformation(VD* vd, VDQUERYINFORMATION* set, u16* size)
{
    return DriverSetInformation(vd, set, size);
}

CTXMEM* Memory()
{
    return static_cast<CTXMEM*>(services[0].load());
}

}  // namespace

int VdGlueLoad(VDDRIVERTABLE* table)
{
    table->open = GlueOpen;
    table->close = GlueClose;
    table->info = GlueInfo;
    table->poll = GluePoll;
    table->queryInformation = GlueQueryInformation;
    table->setInformation = GlueSetInformation;
    return CLIENT_STATUS_SUCCESS;
}

void* VdMemAllocate(size_t size)
{
    CTXMEM* m = Memory();
    return m ? m->allocate(size) : nullptr;
}

void VdMemFree(void* buffer)
{
    CTXMEM* m = Memory();
    if (m && buffer) m->free(buffer);
}
