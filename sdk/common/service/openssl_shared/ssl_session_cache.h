#pragma once
// The client session cache of one context: sessions are kept per session key (a ring per key,
// indexed by a tree) and in one list, newest first, so that the oldest is dropped once the
// cache is full. A session is handed out at most once.
#include <openssl/ssl.h>

#include "sdk/common/loop/btree.h"
#include "sdk/common/loop/vstd_list.h"

class SSLClientSessionPeer;

class SSLCachedClientSession : public vstd::listElement<SSLCachedClientSession> {
public:
    SSLCachedClientSession() : ringPrev(this), ringNext(this), session(nullptr) {}
    ~SSLCachedClientSession() override;

    SSLCachedClientSession* ringPrev;
    SSLCachedClientSession* ringNext;
    SSL_SESSION* session;  // one reference owned
};

// The ring head for one session key; never in the list itself.
class SSLClientSessionPeer : public SSLCachedClientSession, public btree {
public:
    explicit SSLClientSessionPeer(const char* key);
    ~SSLClientSessionPeer() override;
    int compare(const btree* other) const override;
    int compare_key(const void* key) const override;

    bool RingEmpty() const { return ringNext == static_cast<const SSLCachedClientSession*>(this); }

    char* key;
};

class SSLClientSessionCache {
public:
    // The most sessions a cache holds.
    static constexpr int maxSessions = 101;

    SSLClientSessionCache() : peers(nullptr), count(0) {}
    SSLClientSessionCache(const SSLClientSessionCache&) = delete;
    SSLClientSessionCache& operator=(const SSLClientSessionCache&) = delete;
    ~SSLClientSessionCache();

    // Takes the reference of session.
    void Store(const char* key, SSL_SESSION* session);
    // The newest session of key with its reference, taken out of the cache; null when none.
    SSL_SESSION* Take(const char* key);
    int Count() const { return count; }

private:
    void Remove(SSLCachedClientSession* entry);

    btree* peers;
    vstd::list<SSLCachedClientSession> sessions;  // newest first
    int count;
};
