#include "citrix_driver/remote_services_message.h"

#include <cstring>

#include "platform/citrix_vc/citrix_vc.h"

RemoteServicesMessage::RemoteServicesMessage(int type, byte* buffer, size_t length, bool heap)
    : type(type), buffer(buffer), length(length), heap(heap)
{
}

RemoteServicesMessage::~RemoteServicesMessage()
{
    if (heap) delete[] buffer;
    else VdMemFree(buffer);
}

RemoteServicesMessage* RemoteServicesMessage::Path(int type, const char* path)
{
    size_t n = strlen(path);
    byte* copy = new byte[n + 1];
    memcpy(copy, path, n + 1);
    return new RemoteServicesMessage(type, copy, n, true);
}
