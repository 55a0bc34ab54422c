#pragma once
// The shell's XML writer: a document kept as a flat table of nodes in document order (each tag
// followed directly by its whole subtree, an attribute directly by its value), written without
// declaration or white space into a string of 16-bit code units. Nodes can only be appended at
// the end of a tag's subtree. Used on one thread at a time; callers go through the callable
// members, which outlive the object harmlessly. xml_to_str decodes character references.
#include <cstdint>
#include <string>

#include "client/ios/shell/shell_callable.h"
#include "client/ios/shell/shell_text.h"
#include "client/ios/shell/xml_content.h"

class IOSXmlIo {
public:
    static constexpr int NONE = 0xFFFF;
    // Every node may be a parent, and a parent index must fit below the root marker (4095).
    static constexpr int MAX_NODES = XmlContent::NO_BASE;
    // A name, value or text must fit the count field.
    static constexpr size_t MAX_TEXT = XmlContent::MAX_COUNT;

    IOSXmlIo() = default;
    IOSXmlIo(const IOSXmlIo&) = delete;
    IOSXmlIo& operator=(const IOSXmlIo&) = delete;

    int index = 0;
    XmlContentArray content;

    void reset_();
    // The index of the new node; 0 when refused (not at the end of base's subtree, or beyond
    // the limits above).
    int add_(int type, int base, const ShellText& text);
    void set_complete_(int node);
    int get_base_(int node) const;
    int add_tag_(int base, const ShellText& name);
    void add_attrib_(int base, const ShellText& name, const ShellText& value);
    void add_attrib_bool_(int base, const ShellText& name, bool value);
    void add_attrib_int_(int base, const ShellText& name, int value);
    void add_attrib_unsigned_(int base, const ShellText& name, int value);
    void add_attrib_string_(int base, const ShellText& name, const ShellText& value);
    void add_content_(int base, const ShellText& text);
    void encode_to_string_(int i, std::u16string& out) const;
    void encode_(std::u16string& out) const;

    // Decodes the character references of up to length bytes of in (stopping at a zero byte)
    // into out, which holds length + 1 bytes and may be in; terminated. Returns the length.
    static int xml_to_str(char* out, const char* in, int length);

private:
    int next(int i) const;
    ShellLifeToken life;

public:
    ShellCallable<void()> reset{life, this, &IOSXmlIo::reset_};
    ShellCallable<int(int, int, const ShellText&)> add{life, this, &IOSXmlIo::add_};
    ShellCallable<void(int)> set_complete{life, this, &IOSXmlIo::set_complete_};
    ShellCallable<int(int)> get_base{life, this, &IOSXmlIo::get_base_};
    ShellCallable<int(int, const ShellText&)> add_tag{life, this, &IOSXmlIo::add_tag_};
    ShellCallable<void(int, const ShellText&, const ShellText&)> add_attrib{life, this, &IOSXmlIo::add_attrib_};
    ShellCallable<void(int, const ShellText&, bool)> add_attrib_bool{life, this, &IOSXmlIo::add_attrib_bool_};
    ShellCallable<void(int, const ShellText&, int)> add_attrib_int{life, this, &IOSXmlIo::add_attrib_int_};
    ShellCallable<void(int, const ShellText&, int)> add_attrib_unsigned{life, this, &IOSXmlIo::add_attrib_unsigned_};
    ShellCallable<void(int, const ShellText&, const ShellText&)> add_attrib_string{life, this, &IOSXmlIo::add_attrib_string_};
    ShellCallable<void(int, const ShellText&)> add_content{life, this, &IOSXmlIo::add_content_};
    ShellCallable<void(int, std::u16string&)> encode_to_string{life, this, &IOSXmlIo::encode_to_string_};
    ShellCallable<void(std::u16string&)> encode{life, this, &IOSXmlIo::encode_};
};
