#pragma once
// The aligned packed encoding after X.691: constrained numbers and lengths in bit fields,
// octet alignment before multi-octet fields, preamble bits for optional and extension members,
// and open types with a length for extensions.
//
// Widths come from the descriptors. A value that its field can't hold (a count above 255 in
// a one-byte field, a number beyond its bit width, a size outside its bounds, a character not
// in the alphabet) makes encoding fail instead of writing something else; lengths of 16384
// and above (fragmented in X.691) are refused both ways. Types the packed encoding does not
// code (the character strings other than IA5, NumericString) fail when they hold a value.
#include "sdk/common/asn1/asn1_context.h"
#include "sdk/common/asn1/asn1_types.h"
#include "sdk/common/wire/bit_reader.h"
#include "sdk/common/wire/bit_writer.h"

// Receives the trace lines of a packed context whose log tracing is off.
class IAsn1TraceSink {
public:
    virtual ~IAsn1TraceSink() {}
    virtual void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3))) = 0;
};

class asn1_context_per : public asn1_context {
public:
    asn1_context_per(asn1_item* items, size_t itemsSize, byte* heap, size_t heapSize, bool trace,
                     IAsn1TraceSink* sink = nullptr)
        : asn1_context(items, itemsSize, heap, heapSize, trace), sink(sink)
    {
    }

    // Reads one element from the bytes of in; in moves past the bytes used (a partly used last
    // byte counts as used).
    bool decode(const asn1& type, ByteReader& in) override;
    // Writes the element, its last byte padded with zero bits.
    bool encode(const asn1& type, ByteWriter& out) override;

private:
    void trace_out(const char* indent, unsigned indentLen, const char* text) override;
    bool trace_sink_set() const override { return sink != nullptr; }

    // Decoding (asn1_per_decode.cpp).
    bool decode_element(const asn1& t, BitReader& r, unsigned depth);
    bool decode_sequence(const asn1_sequence& t, BitReader& r, unsigned depth);
    bool decode_choice(const asn1_choice& t, BitReader& r, unsigned depth);
    bool decode_list(const asn1_list& t, BitReader& r, unsigned depth);
    bool decode_chars(const asn1_ia5_string& t, BitReader& r);
    bool decode_open(const asn1* t, BitReader& r, unsigned depth, const char* unknown, unsigned index);
    bool store(const asn1& t, u64 value, BitReader& r);
    bool refuse(const BitReader& r);

    // Encoding (asn1_per_encode.cpp).
    bool encode_element(const asn1& t, BitWriter& w, unsigned depth);
    bool encode_sequence(const asn1_sequence& t, BitWriter& w, unsigned depth);
    bool encode_choice(const asn1_choice& t, u16 index, BitWriter& w, unsigned depth);
    bool encode_list(const asn1_list& t, u32 value, BitWriter& w, unsigned depth);
    bool encode_chars(const asn1_ia5_string& t, const asn1_octets_record& s, BitWriter& w);
    bool encode_open(const asn1& t, BitWriter& w, unsigned depth);

    IAsn1TraceSink* sink;
    bool failed = false;
    size_t failedAtBits = 0;
};

// The fields both directions share (asn1_per_fields.cpp).
// Length determinant of width w: 0 the general form (one byte below 128, else two bytes), 1 to
// 8 that many bits, 9 one aligned byte, 16 two aligned bytes, others 2 bits of byte count and
// 1 to 4 aligned bytes.
bool asn1_per_read_length(BitReader& r, unsigned w, u32* v);
bool asn1_per_write_length(BitWriter& w, unsigned width, u32 v);
// Whether a list of this count width writes its count (others have a fixed count).
inline bool asn1_per_list_counted(unsigned width)
{
    return width <= 9 || width == 16;
}
// Unsigned number in width bits as the packed int codes it (0: a length byte and 1 to 4 bytes).
bool asn1_per_read_number(BitReader& r, unsigned width, u32* v);
bool asn1_per_write_number(BitWriter& w, unsigned width, u32 v);
