#include "client/ios/app/phone_ios_delegate.h"

namespace {

constexpr u32 eventOpenPermalink = 38;

}  // namespace

void PhoneIosDelegate::handleGetURLEvent(const AppleEventDescriptor& event)
{
    CallHook(hooks.handleGetURLEvent, event.directObject);
}

void PhoneIosDelegate::forms_event_open_permalink_(const std::string& link)
{
    if (ios_event) ios_event->Enqueue(eventOpenPermalink, {IosArg::Text(link.c_str())});
}
