#include "client/ios/shell/push_payload.h"

#include "client/ios/shell/rc4_cipher.h"
#include "sdk/common/text/str_percent.h"

namespace {

int Hex(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

bool ReadJsonObject(const std::string& text, JsonIo* doc)
{
    if (!str::is_utf8(text)) return false;
    ShellText units = ShellTextFromUtf8(text.c_str());
    // A zero byte would end the text early: such a text is no JSON.
    if (!units || text.find('\0') != std::string::npos) return false;
    if (!doc->decode(*units) || doc->index == 0) return false;
    return doc->content.get(0)->get_type() == JsonContent::OBJECT;
}

std::optional<std::string> JsonText(const JsonIo& doc, uint16_t base, const char16_t* name)
{
    const std::u16string* value = doc.get_string(base, std::u16string(name));
    if (!value) return std::nullopt;
    return ShellTextUtf8(*value);
}

bool ReadPushPayload(const std::string& text, PushPayload* payload)
{
    JsonIo doc;
    if (!ReadJsonObject(text, &doc)) return false;
    auto text16 = [&](const char16_t* name) -> std::optional<std::u16string> {
        const std::u16string* v = doc.get_string(0, std::u16string(name));
        if (!v) return std::nullopt;
        return *v;
    };
    payload->type = text16(u"type");
    payload->salt = text16(u"salt");
    payload->data = text16(u"data");
    const std::u16string* badge = doc.get_value(0, 0, std::u16string(u"badge"));
    if (badge) payload->badge = *badge;
    return true;
}

std::optional<std::vector<uint8_t>> HexBytes(const std::u16string& text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        int high = Hex(text[i]), low = Hex(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back((uint8_t)(high << 4 | low));
    }
    if (text.size() % 2 && Hex(text.back()) < 0) return std::nullopt;
    return bytes;
}

std::vector<uint8_t> PushKey(const std::u16string& salt, const std::vector<uint8_t>& password)
{
    std::vector<uint8_t> key;
    for (char16_t c : salt) key.push_back((uint8_t)(c & 0xff));
    key.push_back(':');
    key.insert(key.end(), password.begin(), password.end());
    return key;
}

std::optional<std::string> DecipherPushData(const std::u16string& salt, const std::u16string& data,
                                            const std::vector<uint8_t>& password)
{
    std::optional<std::vector<uint8_t>> bytes = HexBytes(data);
    if (!bytes) return std::nullopt;
    std::vector<uint8_t> key = PushKey(salt, password);
    RC4Cipher rc4;
    if (!rc4.Init(3, key.data(), (int)key.size(), false)) return std::nullopt;
    std::string plain(bytes->size(), '\0');
    if (!bytes->empty()) rc4.Crypt(bytes->data(), (uint8_t*)plain.data(), (int)bytes->size());
    if (!str::is_utf8(plain)) return std::nullopt;
    return plain;
}
