#include "sdk/common/service/openssl_shared/ssl_session_cache.h"

#include <openssl/ssl.h>

#include <cstdlib>
#include <cstring>

#include "sdk/common/text/str_dup.h"

SSLCachedClientSession::~SSLCachedClientSession()
{
    if (session) SSL_SESSION_free(session);
}

SSLClientSessionPeer::SSLClientSessionPeer(const char* key) : key(str_dup(key)) {}

SSLClientSessionPeer::~SSLClientSessionPeer()
{
    free(key);
}

int SSLClientSessionPeer::compare(const btree* other) const
{
    return strcmp(static_cast<const SSLClientSessionPeer*>(other)->key, key);
}

int SSLClientSessionPeer::compare_key(const void* k) const
{
    return strcmp((const char*)k, key);
}

SSLClientSessionCache::~SSLClientSessionCache()
{
    while (sessions.first) Remove(sessions.first);
}

void SSLClientSessionCache::Remove(SSLCachedClientSession* entry)
{
    SSLCachedClientSession* next = entry->ringNext;
    entry->ringPrev->ringNext = next;
    next->ringPrev = entry->ringPrev;
    delete entry;
    count--;
    // A ring down to its head means the key has no session left.
    if (next->ringNext == next) {
        SSLClientSessionPeer* peer = static_cast<SSLClientSessionPeer*>(next);
        peers = btree::btree_get(peers, peer);
        delete peer;
    }
}

void SSLClientSessionCache::Store(const char* key, SSL_SESSION* session)
{
    if (!session) return;
    if (count >= maxSessions) Remove(sessions.last);
    SSLClientSessionPeer* peer = static_cast<SSLClientSessionPeer*>(btree::btree_find(peers, key));
    if (!peer) {
        peer = new SSLClientSessionPeer(key);
        peers = btree::btree_put(peers, peer);
    }
    SSLCachedClientSession* entry = new SSLCachedClientSession();
    entry->session = session;
    entry->ringPrev = peer->ringPrev;
    entry->ringNext = peer;
    peer->ringPrev->ringNext = entry;
    peer->ringPrev = entry;
    sessions.push_front(entry);
    count++;
}

SSL_SESSION* SSLClientSessionCache::Take(const char* key)
{
    SSLClientSessionPeer* peer = static_cast<SSLClientSessionPeer*>(btree::btree_find(peers, key));
    if (!peer || peer->RingEmpty()) return nullptr;
    SSLCachedClientSession* newest = peer->ringPrev;
    SSL_SESSION* session = newest->session;
    newest->session = nullptr;
    Remove(newest);
    return session;
}
