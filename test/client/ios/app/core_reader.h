#pragma once
// The core's side of the UI-to-core ring for tests: the real table's signatures, with the trace,
// command, phone-list and link events recorded as text ("<index>:<arguments>") instead of handled
// (the webcam and transcoding events too, when asked).
// The notification, contacts, call-provider and offline events are recorded with their arguments separated
// by "," (texts as they are, flags and integers in decimal, byte blocks by their length).
#include <string>
#include <utility>
#include <vector>

#include "client/ios/core/ios_tables.h"
#include "client/ios/ios_async/bridge_words.h"
#include "client/ios/ios_async/event_queue.h"

class CoreReader {
public:
    explicit CoreReader(bool webcams = false)
    {
        Read().clear();
        table.assign(iosEventTable, iosEventTable + iosEventCount + 1);
        table[0].handler = OnTrace;
        table[1].handler = OnCommand;
        table[29].handler = OnTwoInts;
        table[30].handler = OnOneInt;
        table[38].handler = OnLink;
        Generic(std::integer_sequence<int, 2, 3, 4, 5, 13, 15, 18, 19, 20, 21, 22, 24, 25, 26, 33, 36, 37>());
        if (webcams) Generic(std::integer_sequence<int, 6, 7, 8, 9, 12>());
        EventQueueInit(&core, table.data(), iosEventCount);
    }

    const tag_ios_event_handler* Table() const { return table.data(); }

    // Every event posted so far, read as the core would.
    std::vector<std::string> Take()
    {
        while ((MainRequestFlags.load() ^ MainAckFlags.load()) & mainRingMask)
            MainWordSetRingIndex(MainAckFlags, EventQueueDispatchOne(&core));
        std::vector<std::string> e;
        e.swap(Read());
        return e;
    }

private:
    static std::vector<std::string>& Read()
    {
        static std::vector<std::string> read;
        return read;
    }
    static std::string Text(const char* t) { return t ? t : "(null)"; }
    static void OnTrace(EventQueue* q) { Read().push_back("0:" + Text(EventQueueGetText(q))); }
    static void OnCommand(EventQueue* q)
    {
        std::string key = Text(EventQueueGetText(q));
        Read().push_back("1:" + key + "=" + Text(EventQueueGetText(q)));
    }
    static void OnTwoInts(EventQueue* q)
    {
        int a = EventQueueGetInt(q);
        int b = EventQueueGetInt(q);
        Read().push_back("29:" + std::to_string(a) + "," + std::to_string(b));
    }
    static void OnOneInt(EventQueue* q) { Read().push_back("30:" + std::to_string(EventQueueGetInt(q))); }
    static void OnLink(EventQueue* q) { Read().push_back("38:" + Text(EventQueueGetText(q))); }
    template <int index> static void OnGeneric(EventQueue* q)
    {
        std::string line = std::to_string(index) + ":";
        const char* signature = iosEventTable[index].signature;
        for (const char* l = signature; *l; l++) {
            if (l != signature) line += ",";
            if (*l == 'A') line += Text(EventQueueGetText(q));
            else if (*l == 'Z') line += EventQueueGetFlag(q) ? "1" : "0";
            else if (*l == 'B') {
                u32 length = 0;
                EventQueueGetBytes(q, &length);
                line += std::to_string(length);
            }
            else line += std::to_string(EventQueueGetInt(q));
        }
        Read().push_back(line);
    }
    template <int... index> void Generic(std::integer_sequence<int, index...>)
    {
        ((table[index].handler = OnGeneric<index>), ...);
    }

    std::vector<tag_ios_event_handler> table;
    EventQueue core;
};
