#include "client/ios/shell/dial_location.h"

#include <cctype>
#include <climits>
#include <vector>

#include "client/ios/shell/dial_numbers.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string Lower(std::string text)
{
    for (char& c : text) c = (char)tolower((unsigned char)c);
    return text;
}

// The leading decimal integer (after spaces, with a sign), 0 without one, clamped to int.
int LeadingInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && isspace((unsigned char)text[i])) i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && isdigit((unsigned char)text[i]); i++) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) value = (long long)INT_MAX + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return (int)value;
}

std::vector<std::string> SplitSubscribers(const std::string& text)
{
    std::vector<std::string> entries;
    size_t from = 0;
    for (;;) {
        size_t at = text.find("\\,", from);
        entries.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return entries;
        from = at + 2;
    }
}

}  // namespace

DialLocation ParseDialLocation(const std::string& text)
{
    DialLocation d;
    d.countryCode = d.areaCode = d.nationalPrefix = d.internationalPrefix = d.subscriberNumbers = std::string();
    size_t i = 0;
    auto skipSpaces = [&] {
        while (i < text.size() && text[i] == ' ') i++;
    };
    auto word = [&] {
        size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        std::string w = text.substr(i, end - i);
        i = end;
        return w;
    };
    skipSpaces();
    while (i < text.size()) {
        std::string keyword = Lower(word());
        skipSpaces();
        if (i >= text.size()) break;
        std::string value = word();
        if (keyword == "cc") d.countryCode = value;
        else if (keyword == "ac") d.areaCode = value;
        else if (keyword == "ntp") d.nationalPrefix = value;
        else if (keyword == "itp") d.internationalPrefix = value;
        else if (keyword == "pbx") d.subscriberNumbers = value;
        else if (keyword == "len") {
            d.internalLength = LeadingInteger(value);
            if (d.internalLength <= 2) d.internalLength = 3;
        }
        skipSpaces();
    }
    return d;
}

std::string contactNumber(const DialLocation& d, const std::string& number)
{
    std::string s = stripSeparators(number);
    if (StartsWith(s, "+")) return s;
    if (!d.countryCode || d.countryCode->empty() || !d.nationalPrefix || !d.internationalPrefix) return s;
    if (!d.internationalPrefix->empty() && StartsWith(s, *d.internationalPrefix))
        return "+" + s.substr(d.internationalPrefix->size());
    if (!d.nationalPrefix->empty() && StartsWith(s, *d.nationalPrefix)) {
        // Italy keeps the trunk digit after the country code.
        if (*d.countryCode == "39") return "+" + *d.countryCode + s;
        return "+" + *d.countryCode + s.substr(d.nationalPrefix->size());
    }
    return s;
}

bool callIsInternal(const DialLocation& d, const std::string& n)
{
    if (!d.countryCode || d.countryCode->empty() || !d.nationalPrefix || !d.internationalPrefix ||
        !d.subscriberNumbers || d.subscriberNumbers->empty())
        return false;
    const std::string& cc = *d.countryCode;
    std::string area = d.areaCode.value_or("");
    for (const std::string& e : SplitSubscribers(*d.subscriberNumbers)) {
        std::vector<std::string> forms;
        if (!d.internationalPrefix->empty() && StartsWith(e, *d.internationalPrefix))
            forms = {"+" + e.substr(d.internationalPrefix->size())};
        else if (!d.nationalPrefix->empty() && StartsWith(e, *d.nationalPrefix))
            forms = {"+" + cc + e, "+" + cc + e.substr(d.nationalPrefix->size())};
        else if (StartsWith(e, "+")) forms = {e};
        else forms = {"+" + cc + area + e, "+" + cc + *d.nationalPrefix + area + e};
        for (const std::string& f : forms)
            if (StartsWith(n, f)) return true;
    }
    return false;
}
