#include "client/ios/shell/ios_xml_io.h"

#include <string>

namespace {

ShellText Ascii(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

size_t Length(const ShellText& text)
{
    return text ? text->size() : 0;
}

}  // namespace

void IOSXmlIo::reset_()
{
    index = 0;
    content = XmlContentArray();
}

int IOSXmlIo::add_(int type, int base, const ShellText& text)
{
    if (type < XmlContent::TAG || type > XmlContent::TEXT) return 0;
    int position = 0;
    if (base >= 0 && base < index) {
        const XmlContent* parent = content.get(base);
        // Only a tag has a subtree; the count of any other node is the length of its text.
        if (parent->get_type() != XmlContent::TAG) return 0;
        position = base + parent->get_count() + 1;
    }
    else {
        base = NONE;
    }
    if (position != index || index >= MAX_NODES || Length(text) > MAX_TEXT) return 0;
    auto node = std::make_unique<XmlContent>();
    node->set_desc(type, type == XmlContent::TAG ? 0 : (int)Length(text), 0, 0, base);
    node->info = text;
    content.set(index, std::move(node));
    index++;
    // Ancestors stand before their descendants; the root's parent field holds NO_BASE.
    while (base < position) {
        XmlContent* parent = content.get(base);
        parent->set_count(parent->get_count() + 1);
        base = parent->get_base();
    }
    return position;
}

void IOSXmlIo::set_complete_(int node)
{
    if (XmlContent* n = content.get(node); n && node < index) n->set_flags(1);
}

int IOSXmlIo::get_base_(int node) const
{
    const XmlContent* n = node < index ? content.get(node) : nullptr;
    return n ? n->get_base() : 0;
}

int IOSXmlIo::add_tag_(int base, const ShellText& name)
{
    return add_(XmlContent::TAG, base, name);
}

void IOSXmlIo::add_attrib_(int base, const ShellText& name, const ShellText& value)
{
    // A name without its value would break the table: both fit or neither is added.
    if (index + 2 > MAX_NODES || Length(value) > MAX_TEXT) return;
    if (add_(XmlContent::ATTRIB, base, name)) add_(XmlContent::VALUE, base, value);
}

void IOSXmlIo::add_attrib_bool_(int base, const ShellText& name, bool value)
{
    add_attrib_(base, name, Ascii(value ? "true" : "false"));
}

void IOSXmlIo::add_attrib_int_(int base, const ShellText& name, int value)
{
    add_attrib_(base, name, Ascii(std::to_string(value)));
}

void IOSXmlIo::add_attrib_unsigned_(int base, const ShellText& name, int value)
{
    add_attrib_(base, name, Ascii(std::to_string((unsigned)value)));
}

void IOSXmlIo::add_attrib_string_(int base, const ShellText& name, const ShellText& value)
{
    add_attrib_(base, name, value);
}

void IOSXmlIo::add_content_(int base, const ShellText& text)
{
    add_(XmlContent::TEXT, base, text);
}
