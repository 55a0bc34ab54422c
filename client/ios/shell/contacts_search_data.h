#pragma once
// One contacts search of the forms bridge: where its result goes and the dialling context the
// number is matched in.
#include "client/ios/shell/shell_text.h"

class ContactsSearchData {
public:
    ContactsSearchData(const ShellText& ref, int resultEvent, int state) : ref(ref), resultEvent(resultEvent), state(state) {}

    ShellText ref;
    int resultEvent = 0;  // the UI event index of the result
    int state = 0;
    ShellText pattern, number, prefixIntl, prefixNtl, prefixSubs, areaCode, countryCode;
};
