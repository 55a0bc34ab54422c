// The sound file of a ringtone or notification tone tag: the user's own tone files first, then
// the bundle's.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/shell/ios_xml_io.h"
#include "platform/documents/documents_dir.h"
#include "platform/tone_playback/tone_playback.h"
#include "sdk/common/base/bounded_file.h"

namespace {

// Tones and pictures of the bundle: larger is no resource of ours.
constexpr size_t resourceBytes = 32 << 20;

// The names of the files of a folder, sorted (the file system gives no order of its own here).
std::vector<std::string> FolderFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // Stepped with the error code: a range-for would throw on an error while reading the folder.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The text after the last "/" and before the last ".".
std::string Base(const std::string& name)
{
    size_t slash = name.rfind('/');
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

std::string Extension(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot);
}

}  // namespace

const char* PhoneIosDelegate::tone_title_from_ident(const char* ident, const char* tones, char* title_buffer)
{
    if (!ident || !tones) return nullptr;
    // The notification-tone catalogue's elements are "tone", the ringtones' "tune".
    const char* opening = strstr(tones, "<tone tag='") ? "<tone tag='" : "<tune tag='";
    size_t identLength = strlen(ident);
    const char* p = tones;
    for (;;) {
        p = strstr(p, opening);
        if (!p) return nullptr;
        p += strlen(opening);
        const char* end = strchr(p, '\'');
        if (!end) return nullptr;
        if ((size_t)(end - p) == identLength && !memcmp(p, ident, identLength)) break;
    }
    const char* title = strstr(p, "' title='");
    if (!title) return nullptr;
    title += strlen("' title='");
    const char* end = strchr(title, '\'');
    size_t length = end ? (size_t)(end - title) : strlen(title);
    // The buffer holds toneTitleSize bytes: a longer title is cut.
    length = std::min(length, toneTitleSize - 1);
    memcpy(title_buffer, title, length);
    title_buffer[length] = 0;
    IOSXmlIo::xml_to_str(title_buffer, title_buffer, (int)length);
    return title_buffer;
}

std::string PhoneIosDelegate::tone_path_from_ident(const char* ident, bool notification_tone)
{
    if (!ident || !*ident) return "silent_ringtone.mp3";
    char buffer[toneTitleSize];
    const char* found = tone_title_from_ident(ident, notification_tone ? ios_tones_xml.load() : ios_tunes_xml.load(), buffer);
    std::optional<std::string> title;
    if (found) title = found;
    const char* folder = notification_tone ? "NotificationTones" : "Ringtones";

    std::string user = DocumentsDirectory() + "/" + folder;
    for (const std::string& name : FolderFiles(user))
        if (!title || Base(name) == *title) return user + "/" + name;

    std::string resources = BundleResourcesDirectory();
    std::string bundle = resources + "/" + folder;
    std::vector<std::string> names = FolderFiles(bundle);
    auto relative = [&](const std::string& name) { return std::string(folder) + "/" + name; };
    for (const std::string& name : names) {
        if (Extension(name) == ".mak") continue;
        if (title && Base(name) != *title) continue;
        return relative(name);
    }
    if (!names.empty()) return relative(names.front());
    return "silent_ringtone.mp3";
}

std::vector<uint8_t> PhoneIosDelegate::BundleResource(const char* name, const char* type)
{
    std::string path = BundleResourcesDirectory() + "/" + name + "." + type;
    std::vector<uint8_t> data;
    ReadBoundedFile(path, resourceBytes, &data);
    return data;
}
