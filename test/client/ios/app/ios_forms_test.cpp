// The forms bridge over the two real rings: the UI's events as the core reads them, the core's
// operations as the delegate receives them, the three form texts and the change of language.
#include "client/ios/app/ios_forms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/ios/app/forms_delegate.h"
#include "client/ios/core/ios_tables.h"
#include "test/client/ios/app/core_reader.h"

namespace {

std::string Text(const char* t)
{
    return t ? t : "(null)";
}

class Recorder : public IOSFormsDelegate, public UIosAsyncSignal {
public:
    void formsSetLanguage() override { seen.push_back("language"); }
    void formsSetFormsProperty(const char* key, const char* value) override
    {
        seen.push_back("property " + Text(key) + "=" + Text(value));
    }
    void formsSetBadgeCount(const char* ref, int count, const char* text) override
    {
        seen.push_back("badge " + Text(ref) + " " + std::to_string(count) + " " + Text(text));
    }
    void formsVideoTranscode(int context, int timestamp, int duration, short sequenceDiff, byte* frame, u32 length,
                             int width, int height, int stride, int flags, int from, int to) override
    {
        seen.push_back("transcode " + std::to_string(sequenceDiff) + " " + std::string((char*)frame, length) + " " +
                       std::to_string(to));
        free(frame);  // the delegate owns the frame
    }
    void formsCxReportCallEnded(const char* uuid, int reason) override
    {
        seen.push_back("ended " + Text(uuid) + " " + std::to_string(reason));
    }
    void formsMouseEvent(int x, int y, bool right, bool keyDown) override
    {
        seen.push_back("mouse " + std::to_string(x) + "," + std::to_string(y) + (right ? " right" : "") +
                       (keyDown ? " down" : ""));
    }
    void formsSetConnInfo(bool connected, bool standby, const char* cur, const char* pri, const char* sec) override
    {
        seen.push_back("conn " + std::to_string(connected) + std::to_string(standby) + " " + Text(cur) + " " + Text(pri) +
                       " " + Text(sec));
    }

    void IosAsyncSignalHandler(IosAsync* async) override {}
    void* IosAsyncGetIdObj(int id) override { return id == 0 ? forms : nullptr; }
    IosAsyncMethod IosAsyncResolve(const char* selector) override { return IOSForms::Resolve(selector); }

    IOSForms* forms = nullptr;
    std::vector<std::string> seen;
};

class FormsBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui = std::make_unique<IosEvent>(reader.Table(), iosEventCount);
        ASSERT_TRUE(AsyncQueueInit(&theAsyncQueue, iosAsyncTable, iosAsyncCount));
        forms = std::make_unique<IOSForms>(0, ui.get());
        forms->formsDelegate = &delegate;
        delegate.forms = forms.get();
        async = std::make_unique<IosAsync>(iosAsyncTable, iosAsyncCount, &delegate);
    }

    std::vector<std::string> CoreReads() { return reader.Take(); }

    // The core posts, the main thread dequeues.
    void Post(u32 op, std::initializer_list<IosArg> args)
    {
        ASSERT_TRUE(AsyncQueuePost(&theAsyncQueue, op, args));
        while (async->Dequeue()) {}
    }

    CoreReader reader;
    std::unique_ptr<IosEvent> ui;
    Recorder delegate;
    std::unique_ptr<IOSForms> forms;
    std::unique_ptr<IosAsync> async;
};

TEST_F(FormsBridge, EventMethodsSendTheirCommandsToTheCore)
{
    std::vector<byte> voip = {0x01, 0xAB}, token = {0xFF};
    struct Case {
        std::function<void()> call;
        const char* read;
    } cases[] = {
        {[&] { forms->event_headset_plugged(true); }, "1:DSP/HEADSET-PLUGGED=1"},
        {[&] { forms->event_headset_plugged(false); }, "1:DSP/HEADSET-PLUGGED=0"},
        {[&] { forms->event_headset_hook(); }, "1:DSP/HEADSET-HOOK="},
        {[&] { forms->event_dial_number("123", nullptr, 1); }, "1:PHONE/DIAL-NUMBER=123\n\n1"},
        {[&] { forms->event_dial_sip("sip:a@b", "Anna", 0); }, "1:PHONE/DIAL-SIP=sip:a@b\nAnna\n0"},
        {[&] { forms->event_start_chat("hi"); }, "1:PHONE/START-CHAT=hi"},
        {[&] { forms->event_transfer_to_number("42"); }, "1:PHONE/TRANSFER-TO-NUMBER=42"},
        {[&] { forms->event_pbx_velmora_data_mobility("x"); }, "1:PHONE/PBX-VELMORA-DATA-MOBILITY=x"},
        {[&] { forms->event_pause_subscriptions(true); }, "1:PHONE/PAUSE-SUBSCRIPTIONS=1"},
        {[&] {
             forms->pushDevelopment = true;
             forms->event_push_token(&token, &voip);
         },
         "1:PHONE/PUSH-TOKEN=003601ab 0039ff"},
        {[&] {
             forms->pushDevelopment = false;
             forms->event_push_token(&token, nullptr);
         },
         "1:PHONE/PUSH-TOKEN=0038ff"},
        {[&] { forms->event_push_token(nullptr, nullptr); }, "1:PHONE/PUSH-TOKEN="},
        {[&] { forms->trc("a line"); }, "0:a line"},
        {[&] { forms->event_phonelist_import(5); }, "29:0,5"},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(CoreReads(), std::vector<std::string>{c.read});
    }
}

TEST_F(FormsBridge, APushTokenTextHoldsAtMost511Characters)
{
    std::vector<byte> longVoip(253, 0x11), token(1, 0x22), tooLong(254, 0x33);
    std::string text = IOSForms::PushTokenText(&token, &longVoip, false);
    EXPECT_EQ(text.size(), 4u + 506u) << "the token would not fit beside the VoIP token: left out";
    EXPECT_EQ(text.substr(0, 4), "0035");
    EXPECT_EQ(IOSForms::PushTokenText(nullptr, &tooLong, false), "");
    EXPECT_EQ(IOSForms::PushTokenText(&token, &tooLong, true), "003922");
}

TEST_F(FormsBridge, OperationsReachTheDelegateWithTheirArguments)
{
    const char frame[] = "FRAME";
    Post(3, {IosArg::Int(0), IosArg::Text("CPU/SAVE-LOG"), IosArg::Text(nullptr)});
    Post(7, {IosArg::Int(0), IosArg::Text("ref"), IosArg::Int(3), IosArg::Text("three")});
    Post(12, {IosArg::Int(0), IosArg::Int(1), IosArg::Int(2), IosArg::Int(3), IosArg::Int(70000),
              IosArg::Bytes(frame, 5), IosArg::Int(6), IosArg::Int(7), IosArg::Int(8), IosArg::Int(9), IosArg::Int(10),
              IosArg::Int(11)});
    Post(23, {IosArg::Int(0), IosArg::Text("uuid"), IosArg::Int(2)});
    Post(45, {IosArg::Int(0), IosArg::Int(-5), IosArg::Int(7), IosArg::Flag(true), IosArg::Flag(false)});
    Post(49, {IosArg::Int(0), IosArg::Flag(true), IosArg::Flag(false), IosArg::Text("c"), IosArg::Text(nullptr),
              IosArg::Text("s")});
    EXPECT_EQ(delegate.seen, (std::vector<std::string>{
                                 "property CPU/SAVE-LOG=(null)",
                                 "badge ref 3 three",
                                 "transcode 4464 FRAME 11",  // 70000 as a signed 16-bit value
                                 "ended uuid 2",
                                 "mouse -5,7 right",
                                 "conn 10 c (null) s",
                             }));
    // Without a delegate the arguments are still read and freed (the sanitizer sees leaks).
    forms->formsDelegate = nullptr;
    Post(12, {IosArg::Int(0), IosArg::Int(1), IosArg::Int(2), IosArg::Int(3), IosArg::Int(4), IosArg::Bytes(frame, 5),
              IosArg::Int(6), IosArg::Int(7), IosArg::Int(8), IosArg::Int(9), IosArg::Int(10), IosArg::Int(11)});
    Post(30, {IosArg::Int(0), IosArg::Flag(true)});
    Post(32, {IosArg::Int(0)});
    EXPECT_EQ(delegate.seen.size(), 6u);
    EXPECT_EQ(CoreReads(), (std::vector<std::string>{"29:0,-1", "30:0"}));
}

TEST_F(FormsBridge, TheThirdChangedTextSetsTheLanguageOnce)
{
    for (const char* t : {"one", "two", "three"}) Post(0, {IosArg::Int(0), IosArg::Text(t)});
    EXPECT_EQ(forms->localized_texts, (std::vector<std::string>{"one", "two", "three"}));
    Post(2, {IosArg::Int(0), IosArg::Text("eins")});
    Post(2, {IosArg::Int(0), IosArg::Text("zwei")});
    EXPECT_TRUE(delegate.seen.empty());
    Post(2, {IosArg::Int(0), IosArg::Text("drei")});
    EXPECT_EQ(delegate.seen, std::vector<std::string>{"language"});
    EXPECT_EQ(forms->localized_texts, (std::vector<std::string>{"eins", "zwei", "drei"}));
    EXPECT_EQ(forms->localized_texts_get(1), "zwei");
    EXPECT_EQ(forms->change_localized_texts_index, 0);
}

TEST_F(FormsBridge, StoredCallablesDoNothingOnceTheBridgeIsGone)
{
    ShellCallable<void(bool)> plugged = forms->event_headset_plugged;
    ShellCallable<std::string(size_t)> text = forms->localized_texts_get;
    forms.reset();
    plugged(true);
    EXPECT_EQ(text(0), "");
    EXPECT_TRUE(CoreReads().empty());
}

}  // namespace
