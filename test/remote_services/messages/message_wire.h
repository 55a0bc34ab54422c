#pragma once
// Test helper: a message struct through the writer the sending side uses and the reader the
// carrying-out side uses, by way of the text that crosses the link.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "remote_services/frame/remote_frame.h"
#include "remote_services/messages/remote_connection.h"
#include "remote_services/messages/remote_envelope.h"
#include "remote_services/messages/remote_members.h"
#include "remote_services/messages/remote_message.h"
#include "sdk/common/json/json.h"

class MessageWire : private URemoteServicesConnection {
public:
    // The text m goes out as under inf and mt.
    template <class T> std::string Write(RemoteInterface inf, const char* mt, const T& m)
    {
        RemoteMessage w(inf, mt);
        RemoteWrite(&w, w.Root(), m);
        sent.clear();
        w.Send(this, nullptr, 0, "");
        return sent;
    }

    // text decoded and read into *m, whose texts point into this wire until the next Read;
    // false when the text does not decode or a required member is missing.
    template <class T> bool Read(const std::string& text, T* m)
    {
        buffer.assign(text.begin(), text.end());
        buffer.push_back('\0');
        json = std::make_unique<json_io>(buffer.data());
        RemoteEnvelope e;
        return RemoteEnvelopeRead(json.get(), &e) && RemoteRead(json.get(), e.root, m);
    }

    // The text of m, after checking that the reader gives back what, written again, is the
    // same text; else what went wrong.
    template <class T> std::string RoundTrip(RemoteInterface inf, const char* mt, const T& m)
    {
        std::string first = Write(inf, mt, m);
        T back;
        if (!Read(first, &back)) return "refused: " + first;
        std::string second = Write(inf, mt, back);
        if (second != first) return first + " came back as " + second;
        return first;
    }

private:
    void Send(const void* frame, size_t len) override
    {
        const char* text = static_cast<const char*>(frame) + remoteFrameHeaderSize;
        sent.assign(text, len - remoteFrameHeaderSize);
    }

    std::string sent;
    std::vector<char> buffer;
    std::unique_ptr<json_io> json;
};
