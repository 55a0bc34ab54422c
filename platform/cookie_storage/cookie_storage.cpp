#include "platform/cookie_storage/cookie_storage.h"

#include <atomic>

namespace {

std::atomic<CookieAcceptPolicy> acceptPolicy{CookieAcceptPolicy::OnlyFromMainDocumentDomain};

}  // namespace

void HttpCookieStorageSetAcceptPolicy(CookieAcceptPolicy policy)
{
    acceptPolicy = policy;
}

CookieAcceptPolicy HttpCookieStorageAcceptPolicy()
{
    return acceptPolicy;
}
