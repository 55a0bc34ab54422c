#include <string>

#include "platform/tone_playback/tone_files.h"
#include "platform/tone_playback/tone_playback.h"

namespace {

std::string ringtones;
std::string notificationTones;

void Escaped(std::string& out, const std::string& value)
{
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

std::string ListText(const char* folder, const char* element)
{
    std::string text;
    for (const ToneFile& f : ToneFiles(folder)) {
        text += "<";
        text += element;
        text += " tag='";
        Escaped(text, f.fileName);
        text += "' title='";
        Escaped(text, f.title);
        text += "'/>";
    }
    return text;
}

}  // namespace

void RingtoneListsBuild()
{
    ringtones = ListText("Ringtones", "tune");
    notificationTones = ListText("NotificationTones", "tone");
}

const char* RingtoneListText()
{
    return ringtones.c_str();
}

const char* NotificationToneListText()
{
    return notificationTones.c_str();
}
