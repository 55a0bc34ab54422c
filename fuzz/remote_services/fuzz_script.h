#pragma once
// The input of the remote-services fuzz targets: one step per line, either a message of the link
// (its JSON text) or a command "!<c><rest>" that makes the local side act between messages.
#include <cstddef>
#include <cstdint>
#include <string>

// For each line: command(c, rest) for a command, message(text) for any other non-empty line,
// then after(). Lines end at '\n'.
template <class Command, class Message, class After>
void RunFuzzScript(const uint8_t* data, size_t size, Command command, Message message, After after)
{
    std::string input((const char*)data, size);
    for (size_t at = 0; at <= input.size();) {
        size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(at, end - at);
        at = end + 1;
        if (line.size() >= 2 && line[0] == '!') command(line[1], line.substr(2));
        else if (!line.empty()) message(line);
        after();
    }
}
