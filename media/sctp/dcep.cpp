#include "media/sctp/dcep.h"

bool DcepReadOpen(ByteReader r, DcepOpen* open)
{
    u8 type = 0;
    r.Read8(&type);
    r.Read8(&open->channelType);
    r.Read16(&open->priority);
    r.Read32(&open->reliability);
    u16 labelLength = 0, protocolLength = 0;
    r.Read16(&labelLength);
    r.Read16(&protocolLength);
    if (r.Failed() || type != DCEP_OPEN) return false;
    open->label = open->protocol = nullptr;
    open->labelLength = open->protocolLength = 0;
    const byte* p = nullptr;
    if (labelLength && r.ReadView(labelLength, &p)) {
        open->label = p;
        open->labelLength = labelLength;
    }
    if (protocolLength && r.ReadView(protocolLength, &p)) {
        open->protocol = p;
        open->protocolLength = protocolLength;
    }
    return true;
}

bool DcepWriteOpen(ByteWriter* w, const DcepOpen& open)
{
    w->Write8(DCEP_OPEN);
    w->Write8(open.channelType);
    w->Write16(open.priority);
    w->Write32(open.reliability);
    w->Write16(open.labelLength);
    w->Write16(open.protocolLength);
    w->WriteBytes(open.label, open.labelLength);
    w->WriteBytes(open.protocol, open.protocolLength);
    return !w->Failed();
}
