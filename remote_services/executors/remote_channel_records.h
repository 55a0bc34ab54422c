#pragma once
// The channels a device executor (audio, video) made for the remote client, one per call: each is
// handed to the media executor of its call, which owns it from then on, so a record only names
// its channel. Closing goes through the instance to that media executor.
#include "remote_services/remote_services_if.h"
#include "sdk/common/loop/vstd_list.h"

template <class Channel> class RemoteChannelRecords {
public:
    // mediaType: audio or video.
    RemoteChannelRecords(URemoteServicesMedia* owner, MediaType mediaType) : owner(owner), mediaType(mediaType) {}
    ~RemoteChannelRecords()
    {
        while (records.first) delete records.first;
    }
    RemoteChannelRecords(const RemoteChannelRecords&) = delete;
    RemoteChannelRecords& operator=(const RemoteChannelRecords&) = delete;

    // The channel of callId, null when none.
    Channel* Find(int callId) const
    {
        Record* r = FindRecord(callId);
        return r ? r->channel : nullptr;
    }
    // Before a new channel of callId: the call's earlier one is closed, so that no record is left
    // naming a channel its media executor has let go. That close may end the media executor, so
    // its channel user is asked for only afterwards: the user of the new channel, null when the
    // call has no media executor of this type.
    UMediaIoChannel* Replace(int callId)
    {
        Close(callId);
        return owner->GetUMediaIoChannel(ToInt(mediaType), callId);
    }
    // The call's media executor takes channel, which is recorded; false (the channel still the
    // caller's) when none does.
    bool Hand(Channel* channel, int callId)
    {
        if (!owner->SetMediaIoChannel(channel, ToInt(mediaType), callId)) return false;
        records.push_back(new Record(channel, callId));
        return true;
    }
    // The channel of callId closed through its media executor and forgotten; false when none.
    bool Close(int callId)
    {
        Record* r = FindRecord(callId);
        if (!r) return false;
        Channel* channel = r->channel;
        delete r;
        owner->CloseMediaIoChannel(channel, ToInt(mediaType), callId);
        return true;
    }
    void CloseAll()
    {
        while (Record* r = records.first) Close(r->callId);
    }

private:
    class Record : public vstd::listElement<Record> {
    public:
        Record(Channel* channel, int callId) : channel(channel), callId(callId) {}
        Channel* const channel;
        const int callId;
    };

    Record* FindRecord(int callId) const
    {
        for (Record* r = records.first; r; r = r->next)
            if (r->callId == callId) return r;
        return nullptr;
    }

    URemoteServicesMedia* const owner;
    const MediaType mediaType;
    vstd::list<Record> records;
};
