#include "media/session/server_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string text(const ServerEntry& e)
{
    if (e.host.empty()) return "-";
    return e.host + " " + std::to_string(e.port) + (e.tcp ? " tcp" : "");
}

TEST(ServerList, StunLists)
{
    struct Case {
        const char* list;
        std::vector<std::string> servers;
    } cases[] = {
        {"a.example;b.example", {"a.example 3478", "-", "b.example 3478", "-"}},
        {"a.example:19302,b.example:1", {"a.example 19302", "b.example 1", "-", "-"}},
        {"  a:0, b:70000;c,d:0x10", {"a 3478", "b 3478", "c 3478", "d 16"}},
        {":3478,b", {"-", "b 3478", "-", "-"}},
        {"[2001:db8::1]:5349", {"[2001:db8::1] 5349", "-", "-", "-"}},
        {"[2001:db8::1", {"[2001:db8::1 3478", "-", "-", "-"}},
        {"", {"-", "-", "-", "-"}},
        {";", {"-", "-", "-", "-"}},
    };
    for (const Case& c : cases) {
        ServerEntry e[4];
        ParseStunServerList(c.list, e);
        std::vector<std::string> got;
        for (const ServerEntry& s : e) got.push_back(text(s));
        EXPECT_EQ(got, c.servers) << c.list;
    }
}

TEST(ServerList, TurnLists)
{
    struct Case {
        const char* list;
        bool two;
        std::string first, second;
    } cases[] = {
        {"turn.example", false, "turn.example 3478", "-"},
        {"a:3479?transport=tcp,b", true, "a 3479 tcp", "b 3478"},
        {"a?transport=udp, [::1]:9?transport=tcp", true, "a 3478", "[::1] 9 tcp"},
        {"?tcp,b", true, "-", "b 3478"},
        {"a,", true, "a 3478", "-"},
    };
    for (const Case& c : cases) {
        ServerEntry first, second;
        EXPECT_EQ(ParseTurnServerList(c.list, &first, &second), c.two) << c.list;
        EXPECT_EQ(text(first), c.first) << c.list;
        EXPECT_EQ(text(second), c.second) << c.list;
    }
}

} // namespace
