#pragma once
// The dial location of the user's telephone system: country and area code, the trunk and
// international prefixes, the system's own number prefixes and the length of internal numbers;
// numbers normalised to international form with it. Texts are UTF-8; a part is null until a
// dial location was parsed.
#include <optional>
#include <string>

struct DialLocation {
    std::optional<std::string> countryCode;          // digits only, no "+"
    std::optional<std::string> areaCode;
    std::optional<std::string> nationalPrefix;       // dialled before an area code
    std::optional<std::string> internationalPrefix;  // dialled before a country code
    std::optional<std::string> subscriberNumbers;    // the system's prefixes, separated by "\,"
    int internalLength = 3;
};

// Keyword/value pairs separated by spaces ("cc 49 ac 30 ntp 0 itp 00 pbx 030123\,+4930456 len 4"),
// keywords in any case; unknown ones are skipped with their value. Every part is set (empty
// when not given).
DialLocation ParseDialLocation(const std::string& text);
// The number in international form where the dial location allows, else its dialable
// characters.
std::string contactNumber(const DialLocation& location, const std::string& number);
// Whether a normalised number belongs to the telephone system.
bool callIsInternal(const DialLocation& location, const std::string& normalized);
