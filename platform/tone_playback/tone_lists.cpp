#include <string>

#include "platform/tone_playback/tone_files.h"
#include "platform/tone_playback/tone_playback.h"

std::atomic<const char*> ios_tunes_xml{nullptr};
std::atomic<const char*> ios_tones_xml{nullptr};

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

void AddElements(std::string& text, const std::vector<ToneFile>& files, const char* element)
{
    for (const ToneFile& f : files) {
        text += "<";
        text += element;
        text += " tag='";
        Escaped(text, f.fileName);
        text += "' title='";
        Escaped(text, f.title);
        text += "'/>";
    }
}

// The user's files first: a name they share with a bundle file plays the user's.
std::string ListText(const char* folder, const char* element)
{
    std::string text;
    AddElements(text, ToneFiles(folder), element);
    AddElements(text, BundleToneFiles(folder), element);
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
