#include "media/session/media_session.h"

#include <cstdlib>
#include <cstring>

#include "media/media_names.h"
#include "sdk/common/dns/dns.h"
#include "sdk/common/log/debug_assert.h"

namespace {

void freeTurnError(MediaTurnError*& e)
{
    if (!e) return;
    e->Clear();
    delete e;
    e = nullptr;
}

void freeConfig(MediaConfig*& config)
{
    if (!config) return;
    config->Destroy();
    delete config;
    config = nullptr;
}

// Passwords are overwritten before they are freed.
void freeSecret(char*& s)
{
    if (s) memset(s, 0, strlen(s));
    free(s);
    s = nullptr;
}

void freeText(char*& s)
{
    free(s);
    s = nullptr;
}

}  // namespace

Media::Media(IoMux* iomux, UMedia* user, IInstanceLog* log, MediaEndpointFactories endpoints)
    : iomux(iomux), user(user), log(log), endpoints(endpoints), dnsTask(this, &Media::dnsRequestComplete)
{
    logFlags = 0x8001;
    InstanceLogPrintf(log, MEDIA_LOG_FLAG, "Media(%p)::Media", this);
}

int Media::channelCount() const
{
    int count = 0;
    for (MediaChannel* c = channels.first; c; c = c->next) count++;
    return count;
}

Media::~Media()
{
    InstanceLogPrintf(log, MEDIA_LOG_FLAG, "Media(%p)::~Media ch=%i", this, channelCount());
    if (dnsRequest || probe || channels.first) ASSERT("Media::~Media deleted without waiting for MediaCloseComplete");
    freeTexts();
    freeConfig(local);
    freeConfig(answer);
    freeConfig(remote);
    if (addresses) {
        LocalAddr::DeleteList(addresses);
        delete addresses;
    }
    freeTurnError(ipv4TurnError);
    freeTurnError(ipv6TurnError);
    delete dns;
}

void Media::freeTexts()
{
    freeText(stunServers);
    freeText(turnServers);
    freeSecret(turnUsername);
    freeSecret(turnPassword);
    freeText(currentUserSip);
    freeText(recordingUrl);
    freeSecret(recordingUsername);
    freeSecret(recordingPassword);
}

void Media::Close()
{
    InstanceLogPrintf(log, MEDIA_LOG_FLAG, "Media(%p)::Close type=%s channels=%i multicast=%i", this,
                      MediaTypeName(mediaType), channelCount(), multicastChannel ? 1 : 0);
    if (closing()) return;
    state.Move(MediaState::Closing);
    // Every channel closes, the multicast one too: the close completes only once all are gone.
    multicastChannel = nullptr;
    for (MediaChannel* c = channels.first; c;) {
        MediaChannel* next = c->next;
        c->disconnect(remote, 1);
        c = next;
    }
    if (addresses) {
        LocalAddr::DeleteList(addresses);
        delete addresses;
        addresses = nullptr;
    }
    // MediaCloseComplete from a later pass, or from the end of the last of them.
    posts.Request();
}

bool Media::closeDone() const
{
    return !dnsRequest && !probe && !channels.first;
}

void Media::PostedCall(unsigned call)
{
    if (call == postNotReachable) {
        if (closing()) return;
        if (state.Is(MediaState::Connecting)) state.Move(MediaState::Failed);
        user->MediaConnectResult(this, MediaConnectResultText(MEDIA_CONNECT_NOT_REACHABLE));
        return;
    }
    MediaConfig* done = answer;
    answer = nullptr;
    // A closed session answers only with MediaCloseComplete.
    if (closing()) {
        freeConfig(done);
        return;
    }
    if (state.Is(MediaState::Gathering)) state.Move(MediaState::Ready);
    user->MediaInitializeComplete(this, done);
}

void Media::channelDisconnected(MediaChannel* channel)
{
    InstanceLogPrintf(log, MEDIA_LOG_FLAG, "Media(%p):channelDisconnected %p == %p", this, (void*)channel,
                      (void*)connected);
    if (connected == channel) connected = nullptr;
    if (multicastChannel == channel) multicastChannel = nullptr;
    channel->remove();
    delete channel;
    posts.CheckClose();
}

void Media::IoExec(void*)
{
    DeleteAll();
}

void Media::DeleteAll()
{
    InstanceLogPrintf(log, MEDIA_LOG_FLAG, "Media(%p)::DeleteAll", this);
    if (state.Is(MediaState::Closed)) return;
    state.Move(MediaState::Closed);
    freeTexts();
    while (MediaChannel* c = channels.first) {
        c->remove();
        delete c;
    }
    freeConfig(local);
    // Kept until the channels are gone: they read it while they close.
    freeConfig(remote);
    delete dns;
    dns = nullptr;
    candidates.Reset();
    nominationClaimed = false;
    freeTurnError(ipv4TurnError);
    freeTurnError(ipv6TurnError);
    user->MediaCloseComplete(this);
}
