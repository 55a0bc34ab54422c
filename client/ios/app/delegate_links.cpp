// Links that reach the application (the get-URL Apple event, the system's open-URL and
// user-activity callbacks): the application's own schemes, configuration links, telephone, SIP
// and chat links.
#include <cstring>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/app/url_schemes.h"
#include "client/ios/core/ios_tables.h"
#include "client/ios/shell/dial_numbers.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/documents/documents_dir.h"
#include "sdk/common/text/str_percent.h"

namespace {

bool SameText(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// Links carry "%XX" escapes; a broken one or a result that is not UTF-8 makes no text.
std::optional<std::string> PercentDecode(const std::string& text)
{
    return str::percent_decode(text, str::PercentMode::Strict);
}

// The scheme and the text after its colon; no scheme without a colon.
bool SplitUrl(const std::string& url, std::string* scheme, std::string* resource)
{
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    *scheme = url.substr(0, colon);
    *resource = url.substr(colon + 1);
    return true;
}

std::string ConfigurationPrefix()
{
    return std::string("//") + configurationHost + "/" + applicationScheme + "/";
}

}  // namespace

void PhoneIosDelegate::handleGetURLEvent(const AppleEventDescriptor& event)
{
    CallHook(hooks.handleGetURLEvent, event.directObject);
}

void PhoneIosDelegate::forms_event_open_permalink_(const std::string& link)
{
    if (ios_event) ios_event->Enqueue(eventOpenPermalink, {IosArg::Text(link.c_str())});
}

bool PhoneIosDelegate::shouldOpenURL(const std::optional<std::string>& url, const std::string& sourceApplication)
{
    if (!url) return true;
    if (sourceApplication == BundleIdentifier()) return false;
    std::string scheme, resource;
    if (!SplitUrl(*url, &scheme, &resource)) return false;
    if (SameText(scheme, startScheme) || SameText(scheme, applicationScheme)) return true;
    if (SameText(scheme, "http") || SameText(scheme, "https")) return resource.rfind(ConfigurationPrefix(), 0) == 0;
    if (SameText(scheme, "tel") || SameText(scheme, makerTelScheme)) {
        std::optional<std::string> number = PercentDecode(resource);
        return number && !isEmergencyNumber(*number) && !state.dialingGSM;
    }
    return SameText(scheme, "sip") || SameText(scheme, makerSipScheme) || SameText(scheme, "im") ||
           SameText(scheme, makerChatScheme);
}

bool PhoneIosDelegate::openURL(const std::optional<std::string>& url, const std::string& sourceApplication)
{
    if (!shouldOpenURL(url, sourceApplication)) return false;
    unhideApplication();
    if (!url) return true;
    std::string scheme, resource;
    SplitUrl(*url, &scheme, &resource);
    std::string d = PercentDecode(resource).value_or("");
    if (SameText(scheme, applicationScheme)) {
        std::string plus = resource;
        for (char& c : plus)
            if (c == '+') c = ' ';
        OpenCommands(PercentDecode(plus).value_or(""));
    }
    else if (SameText(scheme, "http") || SameText(scheme, "https"))
        OpenCommands(resource.substr(ConfigurationPrefix().size()));
    else if (SameText(scheme, "tel") || SameText(scheme, makerTelScheme)) dialContact_(d);
    else if (SameText(scheme, "sip") || SameText(scheme, makerSipScheme)) forms->event_dial_sip(d.c_str(), nullptr, 0);
    else if (SameText(scheme, "im") || SameText(scheme, makerChatScheme)) forms->event_start_chat(d.c_str());
    return true;
}

// Commands of a link go to the core at once, or wait for the user-interface start.
void PhoneIosDelegate::OpenCommands(const std::string& commands)
{
    state.commands = ShellTextFromUtf8(commands.c_str());
    if (!state.uiStarted) return;
    forms_event_open_permalink(commands);
    state.commands.reset();
}

bool PhoneIosDelegate::handlerForIntent(const std::string& intentClassName)
{
    return intentClassName == "INStartCallIntent";
}

bool PhoneIosDelegate::continueUserActivity(const UserActivity& activity)
{
    ios_printf("continueUserActivity %s", activity.intentClassName.c_str());
    if (activity.activityType == userActivityTypeBrowsingWeb)
        return openURL(activity.webpageURL, activity.referrerURL);
    if (!handlerForIntent(activity.intentClassName)) return true;
    std::string number = stripNonASCII(activity.personHandleValue);
    std::shared_ptr<CxCall> call;
    for (const std::shared_ptr<CxCall>& c : state.cxCalls)
        if (!c->released && c->number && ShellTextUtf8(c->number) == number) {
            call = c;
            break;
        }
    if (activity.callCapability == callCapabilityVideo && call) {
        call->released_now();
        audioSessionMayDeactivate();
        return true;
    }
    int videoMode = activity.callCapability == callCapabilityVideo ? 1 : activity.callCapability == callCapabilityAudio ? 2 : 0;
    const char* name = activity.personDisplayName.c_str();
    if (activity.personHandleType == personHandleTypePhoneNumber) forms->event_dial_number(number.c_str(), name, videoMode);
    else forms->event_dial_sip(number.c_str(), name, videoMode);
    return true;
}

std::string PhoneIosDelegate::stripNonASCII(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (!((unsigned char)c & 0x80)) out += c;
    return out;
}
