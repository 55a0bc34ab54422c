#include <cstdlib>

#include "sdk/common/dns/network.h"
#include "sdk/common/text/str_dup.h"

LocalAddr::LocalAddr(const char* a, bool u, bool v6, bool v) : usable(u), ipv6(v6), vpn(v), addr(str_dup(a)) {}

LocalAddr::~LocalAddr()
{
    free(addr);
}

void LocalAddr::DeleteList(vstd::list<LocalAddr>* list)
{
    while (LocalAddr* e = list->first) delete e;
    list->~list();
}

HTTPProxy::HTTPProxy(const char* h, u16 p, int t, const char* u, const char* pw)
    : host(str_dup(h)), port(p), type(t), user(str_dup(u)), password(str_dup(pw))
{
}

HTTPProxy::~HTTPProxy()
{
    free(host);
    free(user);
    free(password);
}

void HTTPProxy::DeleteList(vstd::list<HTTPProxy>* list)
{
    while (HTTPProxy* e = list->first) delete e;
    list->~list();
}
