#include "media_io/device_io.h"

#include <cstdlib>

#include "sdk/common/text/str_dup.h"

QueryContext::QueryContext(AppWebsocket* session, const char* src, const char* app)
    : session(session), src(str_dup(src)), app(str_dup(app))
{
}

QueryContext::~QueryContext()
{
    free(src);
    free(app);
}

UDeviceIoHelper* AddDeviceIoUser(vstd::list<UDeviceIoHelper>& users, UDeviceIo* user)
{
    for (UDeviceIoHelper* h = users.first; h; h = h->next)
        if (h->user == user) return h;
    UDeviceIoHelper* h = new UDeviceIoHelper(user);
    users.push_back(h);
    return h;
}

void RemoveDeviceIoUser(vstd::list<UDeviceIoHelper>& users, UDeviceIo* user)
{
    for (UDeviceIoHelper* h = users.first; h; h = h->next) {
        if (h->user == user) {
            delete h;
            return;
        }
    }
}

void ClearDeviceIoUsers(vstd::list<UDeviceIoHelper>& users)
{
    while (users.first) delete users.first;
}
