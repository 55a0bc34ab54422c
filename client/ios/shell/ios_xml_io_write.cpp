#include "client/ios/shell/ios_xml_io.h"
#include "sdk/common/text/xml_entity.h"

namespace {

bool HighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool LowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Markup characters and line breaks as references, tabs too (a reader turns white space in
// attribute values into spaces). Units XML cannot carry at all (control characters, lone
// surrogates, 0xFFFE and 0xFFFF) become U+FFFD, so that the document stays well formed.
void Escaped(const ShellText& text, std::u16string& out)
{
    if (!text) return;
    const std::u16string& s = *text;
    for (size_t k = 0; k < s.size(); k++) {
        char16_t c = s[k];
        if (const char* reference = XmlEntity(c, XmlEntitySet::WhiteSpace)) {
            for (const char* r = reference; *r; r++) out += (char16_t)*r;
        }
        else if (HighSurrogate(c) && k + 1 < s.size() && LowSurrogate(s[k + 1])) {
            out += c;
            out += s[++k];
        }
        else if ((c < 0x20 && c != '\t') || HighSurrogate(c) || LowSurrogate(c) || c >= 0xFFFE) {
            out += u'\uFFFD';
        }
        else {
            out += c;
        }
    }
}

}  // namespace

int IOSXmlIo::next(int i) const
{
    const XmlContent* node = content.get(i);
    return node->get_type() == XmlContent::TAG ? i + node->get_count() + 1 : i + 1;
}

void IOSXmlIo::encode_to_string_(int i, std::u16string& out) const
{
    if (i < 0 || i >= index) return;
    const XmlContent* node = content.get(i);
    switch (node->get_type()) {
    case XmlContent::TAG: {
        const std::u16string name = node->info.value_or(u"");
        int end = i + node->get_count();
        out += u'<';
        out += name;
        bool inner = false;
        for (int c = i + 1; c <= end; c = next(c)) {
            int type = content.get(c)->get_type();
            if (type == XmlContent::ATTRIB) encode_to_string_(c, out);
            else if (type == XmlContent::TAG || type == XmlContent::TEXT) inner = true;
        }
        if (!inner) {
            out += u"/>";
            return;
        }
        out += u'>';
        for (int c = i + 1; c <= end; c = next(c)) {
            int type = content.get(c)->get_type();
            if (type == XmlContent::TAG || type == XmlContent::TEXT) encode_to_string_(c, out);
        }
        out += u"</";
        out += name;
        out += u'>';
        return;
    }
    case XmlContent::ATTRIB:
        if (!node->info || node->info->empty()) return;
        out += u' ';
        out += *node->info;
        out += u'=';
        encode_to_string_(i + 1, out);
        return;
    case XmlContent::VALUE:
        out += u'"';
        Escaped(node->info, out);
        out += u'"';
        return;
    case XmlContent::TEXT:
        // Escaped as well: a text is data, never markup.
        Escaped(node->info, out);
        return;
    }
}

void IOSXmlIo::encode_(std::u16string& out) const
{
    if (index != 0) encode_to_string_(0, out);
}
