#pragma once
// How a message of the link names its members: each message struct has one
// Members(visitor, message) that lists every key once, in the order it is written. The writer
// and the reader walk that same list, so the side that sends a message and the side that
// carries it out cannot disagree on a key. A reader takes an absent member (or one of another
// JSON type) as its zero value, except where the list marks it required: the message is then
// refused, as a handler did by hand before.
#include <concepts>
#include <cstring>
#include <type_traits>
#include <vector>

#include "remote_services/messages/remote_message.h"
#include "sdk/common/json/json.h"

enum class RemoteNeed { Optional, Required };

// Members(V&, M&) applies to the message type T, read (M = T) or written (M = const T).
template <class M, class T> concept RemoteMessageOf = std::same_as<std::remove_const_t<M>, T>;

class RemoteMemberWriter {
public:
    RemoteMemberWriter(RemoteMessage* m, u16 base) : m(m), base(base) {}

    // A null text is left out.
    void Text(const char* name, const char* value, RemoteNeed = RemoteNeed::Optional) { m->String(base, name, value); }
    template <std::integral T> void Number(const char* name, T value, RemoteNeed = RemoteNeed::Optional)
    {
        static_assert(!std::is_same_v<T, bool>);
        if constexpr (std::is_signed_v<T>) m->Int(base, name, (int)value);
        else m->Unsigned(base, name, (unsigned)value);
    }
    void Flag(const char* name, bool value, RemoteNeed = RemoteNeed::Optional) { m->Bool(base, name, value); }
    // A number the message carries only where present says so.
    template <std::integral T> void OptionalNumber(const char* name, T value, bool present)
    {
        if (present) Number(name, value);
    }
    // An array of objects, each written by its own Members.
    template <class T> void Objects(const char* name, const std::vector<T>& list)
    {
        u16 array = m->Array(base, name);
        for (const T& item : list) {
            RemoteMemberWriter w(m, m->Object(array, nullptr));
            Members(w, item);
        }
    }

private:
    RemoteMessage* const m;
    const u16 base;
};

class RemoteMemberReader {
public:
    RemoteMemberReader(const json_io* json, u16 base) : json(json), base(base) {}

    void Text(const char* name, const char*& value, RemoteNeed need = RemoteNeed::Optional)
    {
        value = json->get_string(base, name);
        Need(value != nullptr, need);
    }
    template <std::integral T> void Number(const char* name, T& value, RemoteNeed need = RemoteNeed::Optional)
    {
        static_assert(!std::is_same_v<T, bool>);
        bool present = false;
        OptionalNumber(name, value, present);
        Need(present, need);
    }
    void Flag(const char* name, bool& value, RemoteNeed need = RemoteNeed::Optional)
    {
        bool present = false;
        value = json->get_bool(base, name, &present);
        Need(present, need);
    }
    template <std::integral T> void OptionalNumber(const char* name, T& value, bool& present)
    {
        present = false;
        if constexpr (std::is_signed_v<T>) value = (T)json->get_int(base, name, &present);
        else value = (T)json->get_unsigned(base, name, &present);
    }
    // As many items as the array has objects; none when it is absent.
    template <class T> void Objects(const char* name, std::vector<T>& list)
    {
        list.clear();
        u16 array = json->get_array(base, name);
        for (u16 cursor = 0; array != json_io::NONE && cursor != json_io::NONE;) {
            u16 o = json->next_object(array, &cursor);
            if (o == json_io::NONE) continue;
            RemoteMemberReader r(json, o);
            list.emplace_back();
            Members(r, list.back());
        }
    }

    // False once a required member was not there.
    bool Complete() const { return complete; }

private:
    void Need(bool present, RemoteNeed need)
    {
        if (!present && need == RemoteNeed::Required) complete = false;
    }

    const json_io* const json;
    const u16 base;
    bool complete = true;
};

template <class T> void RemoteWrite(RemoteMessage* m, u16 base, const T& message)
{
    RemoteMemberWriter w(m, base);
    Members(w, message);
}

// False (message partly read) when a required member is missing.
template <class T> bool RemoteRead(const json_io* json, u16 base, T* message)
{
    RemoteMemberReader r(json, base);
    Members(r, *message);
    return r.Complete();
}

// One row of an executor's or a proxy's message table: the message name and its handler.
template <class Owner> struct RemoteHandler {
    const char* mt;
    void (Owner::*handle)(const json_io* msg, u16 base);
};

// Runs the handler of mt; false when the table has none.
template <class Owner, size_t N> bool RemoteDispatch(const RemoteHandler<Owner> (&table)[N], Owner* owner,
                                                    const char* mt, const json_io* msg, u16 base)
{
    for (const RemoteHandler<Owner>& h : table) {
        if (strcmp(h.mt, mt)) continue;
        (owner->*h.handle)(msg, base);
        return true;
    }
    return false;
}
