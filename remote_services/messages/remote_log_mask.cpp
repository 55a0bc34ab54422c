#include "remote_services/messages/remote_log_mask.h"

#include <cstring>

#include "sdk/common/log/instance_log.h"

namespace {

const char* const secretNames[] = {"turnPassword", "recordingPassword", "pwd"};

bool IsSecret(const char* name, size_t len)
{
    for (const char* s : secretNames)
        if (strlen(s) == len && !memcmp(s, name, len)) return true;
    return false;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The end of the string whose opening quote is at i: behind its closing quote, or len.
size_t StringEnd(const char* t, size_t len, size_t i)
{
    for (i++; i < len; i++) {
        if (t[i] == '\\') i++;
        else if (t[i] == '"') return i + 1;
    }
    return len;
}

// The end of the value that starts at i: a string, a container with everything in it, or a bare
// word. Text that ends early ends the value.
size_t ValueEnd(const char* t, size_t len, size_t i)
{
    if (i >= len) return len;
    if (t[i] == '"') return StringEnd(t, len, i);
    if (t[i] == '{' || t[i] == '[') {
        int depth = 0;
        while (i < len) {
            char c = t[i];
            if (c == '"') {
                i = StringEnd(t, len, i);
                continue;
            }
            if (c == '{' || c == '[') depth++;
            else if ((c == '}' || c == ']') && --depth == 0) return i + 1;
            i++;
        }
        return len;
    }
    while (i < len && !IsSpace(t[i]) && t[i] != ',' && t[i] != '}' && t[i] != ']') i++;
    return i;
}

}  // namespace

std::string RemoteMaskSecrets(const char* t, size_t len)
{
    std::string out;
    out.reserve(len);
    size_t i = 0;
    while (i < len) {
        if (t[i] != '"') {
            out += t[i++];
            continue;
        }
        size_t end = StringEnd(t, len, i);
        out.append(t + i, end - i);
        bool secret = end - i >= 2 && t[end - 1] == '"' && IsSecret(t + i + 1, end - i - 2);
        i = end;
        if (!secret) continue;
        size_t k = i;
        while (k < len && IsSpace(t[k])) k++;
        if (k >= len || t[k] != ':') continue;
        k++;
        while (k < len && IsSpace(t[k])) k++;
        out.append(t + i, k - i);
        out += "\"****\"";
        i = ValueEnd(t, len, k);
    }
    return out;
}

void RemoteLogMessage(IInstanceLog* log, u64 flag, const char* title, const char* text, size_t len)
{
    if (!log || !(log->logFlags & flag)) return;
    std::string masked = RemoteMaskSecrets(text, len);
    InstanceLogPrintf(log, flag, "%s\n %.*s", title, (int)masked.size(), masked.c_str());
}
