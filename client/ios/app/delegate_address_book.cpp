// Pictures of the user's contacts.
#include "client/ios/app/phone_ios_delegate.h"

std::optional<std::vector<uint8_t>> PhoneIosDelegate::ABPersonCopyImageData(IABPerson* person)
{
    std::optional<std::vector<uint8_t>> picture;
    // A failing read counts as no picture.
    if (!person || !person->ImageData(&picture)) return std::nullopt;
    return picture;
}

bool PhoneIosDelegate::ABPersonHasImageData(IABPerson* person)
{
    return ABPersonCopyImageData(person).has_value();
}
