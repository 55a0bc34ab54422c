#pragma once
// The shell's JSON document: a flat table of items in document order, each object or array
// followed directly by its whole subtree. Texts are 16-bit code units. Used on one thread at a
// time; callers go through the callable members, which outlive the object harmlessly.
#include <cstdint>
#include <string>

#include "client/ios/shell/json_content_array.h"
#include "client/ios/shell/shell_callable.h"
#include "client/ios/shell/shell_text.h"

class JsonIo {
public:
    static constexpr uint16_t NONE = 0xFFFF;
    static constexpr uint8_t ANY = 255;
    // A parent index must fit the 12-bit base field below its root marker (4095).
    static constexpr int MAX_ITEMS = 4095;
    // A value's length must fit the 16-bit count field.
    static constexpr size_t MAX_TEXT = 0xFFFF;
    // The reader recurses per level.
    static constexpr int MAX_DEPTH = 64;

    JsonIo() = default;
    JsonIo(const JsonIo&) = delete;
    JsonIo& operator=(const JsonIo&) = delete;

    int index = 0;
    JsonContentArray content;

    void reset_();
    uint16_t add_(int type, int flags, int base, const ShellText& name, const ShellText& info);
    uint16_t add_object_(int base, const ShellText& name);
    uint16_t add_array_(int base, const ShellText& name);
    void add_string_(int base, const ShellText& name, const ShellText& value);
    void add_json_(int base, const ShellText& name, const ShellText& text);
    void add_int_(int base, const ShellText& name, int value);
    void add_unsigned_(int base, const ShellText& name, int value);
    void add_bool_(int base, const ShellText& name, bool value);
    int encode_to_string_(int i, std::u16string& out) const;
    void encode_(std::u16string& out) const;
    uint16_t get_first_(uint8_t type, uint16_t base) const;
    uint16_t get_next_(uint8_t type, uint16_t base, uint16_t last) const;
    uint16_t get_id_(uint8_t type, uint16_t base, uint8_t flags, const ShellText& name) const;
    const std::u16string* get_value_(uint16_t base, uint8_t flags, const ShellText& name) const;
    uint16_t get_object_(uint16_t base, const ShellText& name) const;
    uint16_t get_array_(uint16_t base, const ShellText& name) const;
    const std::u16string* get_string_(uint16_t base, const ShellText& name) const;
    bool decode_(const std::u16string& text);

    // Steps of the reader and the writer.
    int nextindex(int i) const;
    static bool whitespace(char16_t c);
    static bool unquoted(char16_t c);
    static size_t skip_whitespace(const std::u16string& text, size_t i);
    static size_t unescape(const std::u16string& text, size_t i, std::u16string& out);
    size_t read(const std::u16string& text, size_t i, int base, const ShellText& name, int depth);

private:
    bool append(int type, int flags, int base, const ShellText& name, const ShellText& info);
    static void escape(const std::u16string& text, std::u16string& out);
    ShellLifeToken life;

public:
    ShellCallable<void()> reset{life, this, &JsonIo::reset_};
    ShellCallable<uint16_t(int, int, int, const ShellText&, const ShellText&)> add{life, this, &JsonIo::add_};
    ShellCallable<uint16_t(int, const ShellText&)> add_object{life, this, &JsonIo::add_object_};
    ShellCallable<uint16_t(int, const ShellText&)> add_array{life, this, &JsonIo::add_array_};
    ShellCallable<void(int, const ShellText&, const ShellText&)> add_string{life, this, &JsonIo::add_string_};
    ShellCallable<void(int, const ShellText&, const ShellText&)> add_json{life, this, &JsonIo::add_json_};
    ShellCallable<void(int, const ShellText&, int)> add_int{life, this, &JsonIo::add_int_};
    ShellCallable<void(int, const ShellText&, int)> add_unsigned{life, this, &JsonIo::add_unsigned_};
    ShellCallable<void(int, const ShellText&, bool)> add_bool{life, this, &JsonIo::add_bool_};
    ShellCallable<int(int, std::u16string&)> encode_to_string{life, this, &JsonIo::encode_to_string_};
    ShellCallable<void(std::u16string&)> encode{life, this, &JsonIo::encode_};
    ShellCallable<uint16_t(uint8_t, uint16_t)> get_first{life, this, &JsonIo::get_first_};
    ShellCallable<uint16_t(uint8_t, uint16_t, uint16_t)> get_next{life, this, &JsonIo::get_next_};
    ShellCallable<uint16_t(uint8_t, uint16_t, uint8_t, const ShellText&)> get_id{life, this, &JsonIo::get_id_};
    ShellCallable<const std::u16string*(uint16_t, uint8_t, const ShellText&)> get_value{life, this, &JsonIo::get_value_};
    ShellCallable<uint16_t(uint16_t, const ShellText&)> get_object{life, this, &JsonIo::get_object_};
    ShellCallable<uint16_t(uint16_t, const ShellText&)> get_array{life, this, &JsonIo::get_array_};
    ShellCallable<const std::u16string*(uint16_t, const ShellText&)> get_string{life, this, &JsonIo::get_string_};
    ShellCallable<bool(const std::u16string&)> decode{life, this, &JsonIo::decode_};
};
