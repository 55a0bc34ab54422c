// Lookups in the driver's channel list and the channel's pipe lists.
#include <cstring>
#include <memory>
#include <string>

#include "citrix_driver/citrix_virtual_channel.h"
#include "citrix_driver/driver_state.h"
#include "citrix_driver/driver_trace.h"
#include "platform/citrix_vc/citrix_vc.h"
#include "sdk/common/json/json.h"

CitrixVirtualChannel* CitrixVirtualChannel::FindByChannel(u16 number)
{
    for (CitrixVirtualChannel* c = DriverChannels().first; c; c = c->next)
        if (c->channel == number) return c;
    return nullptr;
}

CitrixVirtualChannel* CitrixVirtualChannel::FindBySocket(const ISocket* socket)
{
    if (!socket) return nullptr;
    for (CitrixVirtualChannel* c = DriverChannels().first; c; c = c->next)
        if (c->mainSocket == socket) return c;
    return nullptr;
}

void CitrixVirtualChannel::DeleteRemoteServers()
{
    while (RemoteServiceDll* d = remoteServers.first) delete d;
}

void CitrixVirtualChannel::DeleteLocalServers()
{
    while (RemoteServiceDll* d = localServers.first) delete d;
}

std::string CitrixVirtualChannel::WriteRemoteServers()
{
    if (!remoteServers.first) return std::string();
    size_t size = 128;
    for (RemoteServiceDll* d = remoteServers.first; d; d = d->next) {
        const char* server = d->server ? d->server : "";
        const char* pipe = d->pipe ? d->pipe : "";
        DriverTrace("CitrixVirtualChannel(%p)::WriteRemoteServers (server=%s) (pipe=%s)\n", (void*)this, server, pipe);
        // Escaping makes a character up to six.
        size += 6 * (strlen(server) + strlen(pipe)) + 40;
    }
    char* out = static_cast<char*>(VdMemAllocate(size));
    if (!out) return std::string();
    std::unique_ptr<json_io> json(new json_io(out));
    u16 dlls = json->add_array(json->add_object(json_io::NONE, nullptr), "dlls");
    u32 entries = 0;
    for (RemoteServiceDll* d = remoteServers.first; d; d = d->next, entries++) {
        u16 o = json->add_object(dlls, nullptr);
        json->add_string(o, "server", d->server ? d->server : "");
        json->add_string(o, "pipe", d->pipe ? d->pipe : "");
    }
    // The writer's item table drops what does not fit: a list cut short is not written.
    int len = json->count == 2 + 3 * entries ? json->encode((unsigned)size) : -1;
    std::string text = len < 0 ? std::string() : std::string(out, (size_t)len);
    DriverTrace("CitrixVirtualChannel(%p)::WriteRemoteServers Dlls json sizes=%d,%zu (%s)\n", (void*)this, len, size,
                text.c_str());
    VdMemFree(out);
    return text;
}
