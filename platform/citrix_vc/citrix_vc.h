#pragma once
// The client side of the virtual-channel SDK as a driver sees it: the driver record with the
// client's call procedure, the records of the two calls the driver makes (open a channel by name,
// register the write hook), the output-buffer procedures, the memory service and the glue's
// driver table. A driver defines the Driver* entry points; the glue calls them.
#include <cstddef>

#include "sdk/common/base/types.h"

// Result codes.
constexpr int CLIENT_STATUS_SUCCESS = 0;
constexpr int CLIENT_STATUS_NO_DATA = 21;
constexpr int CLIENT_ERROR_NO_OUTBUF = 30;
constexpr int CLIENT_ERROR_BUFFER_TOO_SMALL = 1004;
constexpr int CLIENT_ERROR_THREAD_START = -1;

// Kinds of the client's call procedure and their information classes.
constexpr int VDxQueryInformation = 6;
constexpr int VDxSetInformation = 7;
constexpr int VdOpenVirtualChannel = 33;  // with VDxQueryInformation
constexpr int VdWriteHook = 10;           // with VDxSetInformation
constexpr int VdLastError = 0;            // a query of the glue's query-information entry
constexpr u16 VdLastErrorSize = 260;

struct VD;

// Procedures of the client's output buffer; each returns 0 on success.
typedef int (*POUTBUFRESERVEPROC)(void* context, u16 length);
typedef int (*POUTBUFAPPENDPROC)(void* context, const byte* data, u16 length);
typedef int (*POUTBUFWRITEPROC)(void* context);
typedef int (*PAPPENDVDHEADERPROC)(void* context, u16 channel, u16 length);
typedef int (*PQUEUEVIRTUALWRITEPROC)(void* context, u16 channel, const byte* data, u16 length);
// The write hook: data from the session, valid during the call only.
typedef void (*PVDWRITEPROCEDURE)(void* hookData, u16 channel, const byte* data, u16 length);
// The client's call procedure: kind, information class, record, size in and out; 0 or the
// client's error code.
typedef int (*PVDCALLPROC)(VD* vd, int kind, int infoClass, void* record, u16* size);

struct OPENVIRTUALCHANNEL {
    const char* name;  // in
    u16 channel;       // out
    u8 reserved[6];
};
static_assert(sizeof(OPENVIRTUALCHANNEL) == 16);

struct VDWRITEHOOK {
    u16 channel;                    // in
    void* hookData;                 // in
    PVDWRITEPROCEDURE procedure;    // in
    void* outBufContext;            // out, and the procedures below
    POUTBUFRESERVEPROC outBufReserve;
    POUTBUFAPPENDPROC outBufAppend;
    POUTBUFWRITEPROC outBufWrite;
    PAPPENDVDHEADERPROC appendVdHeader;
    PQUEUEVIRTUALWRITEPROC queueVirtualWrite;
    u16 maximumWriteSize;
    u8 reserved[6];
};
static_assert(sizeof(VDWRITEHOOK) == 80);

// The memory service "CTXMEM".
struct CTXMEM {
    void* (*allocate)(size_t size);
    void (*free)(void* buffer);
};

// The driver record: the driver's private data and the client's procedures.
struct VD {
    void* privateData;
    PVDCALLPROC call;
    // A client service by name ("CTXMEM", ...); null when the client has none of that name.
    void* (*getService)(const char* name);
};

struct VDINFORMATION {
    byte* buffer;
    u16 byteCount;
};

struct VDPOLL {
    u32 currentTime;
    int msg;
};

struct VDQUERYINFORMATION {
    int infoClass;
    void* buffer;
    u16 byteCount;
};

struct VDLASTERROR {
    int error;
    char message[256];
};
static_assert(sizeof(VDLASTERROR) == VdLastErrorSize);

// What the glue's load entry fills in.
struct VDDRIVERTABLE {
    int (*open)(VD* vd);
    int (*close)(VD* vd);
    int (*info)(VD* vd, VDINFORMATION* info, u16* size);
    int (*poll)(VD* vd, VDPOLL* poll);
    int (*queryInformation)(VD* vd, VDQUERYINFORMATION* query, u16* size);
    int (*setInformation)(VD* vd, VDQUERYINFORMATION* set, u16* size);
};
typedef int (*PVDLOADPROC)(VDDRIVERTABLE* table);

// The glue: fills the table with its entry functions.
int VdGlueLoad(VDDRIVERTABLE* table);
// The memory service that the glue's open looked up.
void* VdMemAllocate(size_t size);
void VdMemFree(void* buffer);

// Defined by the driver.
int DriverOpen(VD* vd);
int DriverClose(VD* vd);
int DriverInfo(VD* vd, VDINFORMATION* info, u16* size);
int DriverPoll(VD* vd, VDPOLL* poll);
int DriverQueryInformation(VD* vd, VDQUERYINFORMATION* query, u16* size);
int DriverSetInformation(VD* vd, VDQUERYINFORMATION* set, u16* size);
int DriverGetLastError(VD* vd, VDLASTERROR* error);
