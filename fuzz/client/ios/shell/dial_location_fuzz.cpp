// The dial-location parser and the number rules on arbitrary text: the first line is the dial
// location, the rest a number to normalise and check.
#include <cstdint>
#include <string>

#include "client/ios/shell/dial_location.h"
#include "client/ios/shell/dial_numbers.h"

namespace {

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    size_t feed = text.find('\n');
    std::string location = text.substr(0, feed);
    std::string number = feed == std::string::npos ? "" : text.substr(feed + 1);
    DialLocation d = ParseDialLocation(location);
    Check(d.internalLength >= 3);
    Check(d.countryCode && d.areaCode && d.nationalPrefix && d.internationalPrefix && d.subscriberNumbers);
    std::string n = contactNumber(d, number);
    // Parts are words: a normalised number never has a space.
    for (char c : n) Check(c != ' ');
    callIsInternal(d, n);
    callIsInternal(d, number);
    number_is_h323(number);
    return 0;
}
