#include "client/ios/app/entitlements.h"

#include <cstring>
#include <memory>

#include "platform/documents/documents_dir.h"
#include "sdk/common/base/bounded_file.h"
#include "sdk/common/xml/xml.h"

namespace {

// A property list of entitlements is a handful of entries.
constexpr size_t kMaxSize = 64 * 1024;

// The text content of a tag, or empty.
std::string Content(const xml_io& x, u16 tag)
{
    u16 c = x.get_first(xml_io::CONTENT, tag);
    return c == xml_io::NONE ? std::string() : std::string(x.nodes[c].info, x.nodes[c].count);
}

}  // namespace

std::string EntitlementString(const char* key)
{
    std::string dir = BundleResourcesDirectory();
    if (dir.empty()) return std::string();
    std::string text;
    if (!ReadBoundedFile(dir + "/entitlements.plist", kMaxSize, &text)) return std::string();
    text.push_back('\0');
    // The reader takes no document type declaration: the list is read from its element on.
    size_t plistAt = text.find("<plist");
    if (plistAt == std::string::npos) return std::string();
    auto x = std::make_unique<xml_io>(&text[plistAt]);
    if (!x->decode(false, nullptr)) return std::string();
    u16 plist = x->get_tag(xml_io::NONE, "plist", nullptr);
    u16 dict = plist == xml_io::NONE ? xml_io::NONE : x->get_tag(plist, "dict", nullptr);
    if (dict == xml_io::NONE) return std::string();
    // <key>name</key> and its value, the next tag of the dictionary.
    for (u16 t = x->get_first(xml_io::TAG, dict); t != xml_io::NONE; t = x->get_next(xml_io::TAG, dict, t)) {
        if (strcmp(x->nodes[t].info, "key") != 0 || Content(*x, t) != key) continue;
        u16 value = x->get_next(xml_io::TAG, dict, t);
        if (value == xml_io::NONE || strcmp(x->nodes[value].info, "string") != 0) return std::string();
        return Content(*x, value);
    }
    return std::string();
}

bool EntitlementsPushDevelopment()
{
    return EntitlementString("aps-environment") == "development";
}
