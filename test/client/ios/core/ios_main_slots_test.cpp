// What the services tell the UI through ios_main: each operation reaches the main thread's drain
// as the right operation of the ring with its arguments, once and in the order posted.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/ios/core/ios_main.h"
#include "client/ios/core/localized_text.h"
#include "platform/main_queue/main_queue.h"
#include "sdk/common/base/build_number.h"
#include "test/sdk/common/loop/loop_fixture.h"

namespace {

// The main thread's receiver: every operation is written down as name(arguments), read in the
// order of its signature (texts quoted or null, flags true/false, bytes as their text).
class Recorder : public UIosAsyncSignal {
public:
    void IosAsyncSignalHandler(IosAsync* async) override
    {
        signals++;
        while (async->Dequeue()) {}
    }
    void* IosAsyncGetIdObj(int id) override { return id == 0 ? this : nullptr; }
    IosAsyncMethod IosAsyncResolve(const char* selector) override { return Record; }

    static void Record(void* target, IosAsync* a)
    {
        const tag_ios_async_handler& row = iosAsyncTable[a->LastHandler()];
        std::string line = std::string(row.name) + "(0";
        for (const char* s = row.signature + 1; *s; s++) {
            line += ",";
            if (*s == 'A') {
                char* t = a->GetString();
                line += t ? "\"" + std::string(t) + "\"" : "null";
                free(t);
            } else if (*s == 'B') {
                u32 len;
                byte* b = a->GetByteArray(&len, true);
                line += b ? "[" + std::string(reinterpret_cast<char*>(b), len) + "]" : "[null]";
                free(b);
            } else if (*s == 'Z') {
                line += a->GetBool() ? "true" : "false";
            } else {
                line += std::to_string(a->GetInt());
            }
        }
        static_cast<Recorder*>(target)->seen.push_back(line + ")");
    }

    int signals = 0;
    std::vector<std::string> seen;
};

std::string Property(const char* key, const char* value)
{
    return std::string("forms_set_forms_property(0,\"") + key + "\",\"" + value + "\")";
}

std::string FormTexts(const char* op, int column)
{
    std::string lines;
    for (int row : {24, 25, 39}) lines += std::string(op) + "(0,\"" + LocalizedText(row, column) + "\")";
    return lines;
}

class IosMainSlots : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        ASSERT_TRUE(AsyncQueueInit(&theAsyncQueue, iosAsyncTable, iosAsyncCount));
        PlatformMainQueueDrain();
        main = new ios_main(mux);
        EndOfPass();
        recorder.seen.clear();
        recorder.signals = 0;
    }
    void TearDown() override
    {
        delete main;
        LoopTest::TearDown();
    }
    // The core's loop pass ends, the main thread runs its queue.
    void EndOfPass()
    {
        main->BeforePoll(0);
        PlatformMainQueueDrain();
    }
    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string all;
        for (const std::string& l : lines) all += l;
        return all;
    }

    Recorder recorder;
    IosAsync async{iosAsyncTable, iosAsyncCount, &recorder};
    ios_main* main = nullptr;
};

struct SlotCase {
    const char* slot;
    std::function<void(UAppClientMain*)> call;
    std::string posted;  // the operations as the main thread reads them, one after the other
};

const byte frame[] = {'f', 'r', 'a', 'm', 'e'};

const std::vector<SlotCase>& Cases()
{
    static TraceFlagRegistry browserFlag;
    browserFlag.flags = 1ull << 34;
    static const std::vector<SlotCase> cases = {
        {"LogFlagsChanged", [](UAppClientMain* u) { u->LogFlagsChanged(nullptr, nullptr, nullptr, 0, 0, nullptr); },
         Property("CPU/LOG-BROWSER", "0") + Property("CPU/SAVE-LOG", "0")},
        {"LogFlagsChanged browser",
         [](UAppClientMain* u) { u->LogFlagsChanged(&browserFlag, nullptr, nullptr, 0, 0, nullptr); },
         Property("CPU/LOG-BROWSER", "1") + Property("CPU/SAVE-LOG", "0")},
        {"SetCertificate", [](UAppClientMain* u) { u->SetCertificate("PEM"); }, Property("FORMS/CERTIFICATE", "PEM")},
        {"WebserverStarted", [](UAppClientMain* u) { u->WebserverStarted("ws", "http://u", nullptr); },
         "forms_webserver_started(0,\"ws\",\"hublio/" HUBLIO_BUILD_NUMBER " (macOS)\",\"http://u\",null)"},
        {"SetLanguage", [](UAppClientMain* u) { u->SetLanguage(11); }, FormTexts("forms_change_localized_text", 11)},
        {"SetLanguage outside", [](UAppClientMain* u) { u->SetLanguage(1000); },
         FormTexts("forms_change_localized_text", localizedEnglish)},
        {"RasRegistrationCheckConfirm", [](UAppClientMain* u) { u->RasRegistrationCheckConfirm(); },
         Property("PHONE/RAS-REGISTRATION-CHECK-CONFIRM", "")},
        {"DisablePowerSaving", [](UAppClientMain* u) { u->DisablePowerSaving(true); },
         Property("FORMS/DISABLE-POWER-SAVING", "1")},
        {"SetFocus", [](UAppClientMain* u) { u->SetFocus("app", "t"); }, "forms_set_focus(0,\"app\",\"t\")"},
        {"AppWindowOpened", [](UAppClientMain* u) { u->AppWindowOpened("app", nullptr); },
         "forms_app_window_opened(0,\"app\",null)"},
        {"SetResize", [](UAppClientMain* u) { u->SetResize("app", 640, -1); }, "forms_set_resize(0,\"app\",640,-1)"},
        {"SetOffline", [](UAppClientMain* u) { u->SetOffline(2); }, "forms_set_offline(0,2)"},
        {"SetAutostart", [](UAppClientMain* u) { u->SetAutostart(true); }, "forms_set_autostart(0,true)"},
        {"SetDesktopNotifications", [](UAppClientMain* u) { u->SetDesktopNotifications(false); },
         "forms_set_desktop_notifications(0,false)"},
        {"SetHotkey", [](UAppClientMain* u) { u->SetHotkey(3, "F5"); }, "forms_set_hotkey(0,3,\"F5\")"},
        {"StartExternalApp", [](UAppClientMain* u) { u->StartExternalApp("a", "p"); },
         "forms_start_external_app(0,\"a\",\"p\")"},
        {"SetDocking", [](UAppClientMain* u) { u->SetDocking(1); }, "forms_set_docking(0,1)"},
        {"ActiveUserRegState", [](UAppClientMain* u) { u->ActiveUserRegState(false); },
         Property("PHONE/ACTIVE-USER-REGSTATE", "0")},
        {"DialDirectGsm", [](UAppClientMain* u) { u->DialDirectGsm("+4930"); }, Property("PHONE/DIAL-DIRECT-GSM", "+4930")},
        {"ShowIfLocked", [](UAppClientMain* u) { u->ShowIfLocked("t", true); }, Property("FORMS/SHOW-IF-LOCKED", "t")},
        {"ShowIfLocked hide", [](UAppClientMain* u) { u->ShowIfLocked("t", false); },
         Property("FORMS/HIDE-IF-LOCKED", "t")},
        {"ShowUnlock", [](UAppClientMain* u) { u->ShowUnlock(); }, Property("FORMS/SHOW-UNLOCK", "1")},
        {"AddLocalNotification",
         [](UAppClientMain* u) {
             u->AddLocalNotification(nullptr, 2, "title", nullptr, "s", nullptr, nullptr, "b", nullptr, "r", "l");
         },
         "forms_add_local_notification(0,null,2,\"title\",\"\",\"s\",\"\",\"\",\"b\",\"\",\"r\",\"l\")"},
        {"RemoveLocalNotification", [](UAppClientMain* u) { u->RemoveLocalNotification("n"); },
         "forms_remove_local_notification(0,\"n\")"},
        {"SoftwareUpdate", [](UAppClientMain* u) { u->SoftwareUpdate(); }, Property("FORMS/SOFTWARE-UPDATE", "")},
        {"SetBadgeCount", [](UAppClientMain* u) { u->SetBadgeCount("b", 4, nullptr); },
         "forms_set_badge_count(0,\"b\",4,\"\")"},
        {"SetPushPassword", [](UAppClientMain* u) { u->SetPushPassword("pw"); }, Property("FORMS/PUSH-PASSWORD", "pw")},
        {"DetectWebcams", [](UAppClientMain* u) { u->DetectWebcams("1f"); }, "forms_detect_webcams(0,\"1f\")"},
        {"StartWebcam", [](UAppClientMain* u) { u->StartWebcam("cam", "2a", 1280, 720, true); },
         "forms_start_webcam(0,\"cam\",\"2a\",1280,720,true)"},
        {"StopWebcam", [](UAppClientMain* u) { u->StopWebcam("cam"); }, "forms_stop_webcam(0,\"cam\")"},
        {"WebcamFullIntraRequest", [](UAppClientMain* u) { u->WebcamFullIntraRequest("cam"); },
         "forms_webcam_full_intra_request(0,\"cam\")"},
        {"VideoTranscode",
         [](UAppClientMain* u) { u->VideoTranscode(3, 0xfffffff0u, 40, -2, frame, 5, 640, 480, 656, 1, 2, 1); },
         "forms_video_transcode(0,3,-16,40,-2,[frame],640,480,656,1,2,1)"},
        {"VideoTranscode end", [](UAppClientMain* u) { u->VideoTranscode(3, 0, 0, 0, nullptr, 7, 0, 0, 0, 0, 0, 0); },
         "forms_video_transcode(0,3,0,0,0,[null],0,0,0,0,0,0)"},
        {"KeyboardEvent", [](UAppClientMain* u) { u->KeyboardEvent(65, true); }, "forms_keyboard_event(0,65,true)"},
        {"MouseEvent", [](UAppClientMain* u) { u->MouseEvent(10, 20, false, true); },
         "forms_mouse_event(0,10,20,false,true)"},
        {"MouseWheelEvent", [](UAppClientMain* u) { u->MouseWheelEvent(true); }, "forms_mouse_wheel_event(0,true)"},
        {"ContactsSearch", [](UAppClientMain* u) { u->ContactsSearch("s", "ann"); },
         "forms_contacts_search(0,\"s\",\"ann\")"},
        {"ContactsLookup", [](UAppClientMain* u) { u->ContactsLookup("l", "030", "00", "0", nullptr, "30", "49"); },
         "forms_contacts_lookup(0,\"l\",\"030\",\"00\",\"0\",null,\"30\",\"49\")"},
        {"WebserverGet", [](UAppClientMain* u) { u->WebserverGet("g", "/x"); }, "forms_webserver_get(0,\"g\",\"/x\")"},
        {"WebserverGetSent", [](UAppClientMain* u) { u->WebserverGetSent("g"); }, "forms_webserver_get_sent(0,\"g\")"},
        {"Shutdown", [](UAppClientMain* u) { u->Shutdown(); }, Property("CPU/SHUTDOWN", "1")},
        {"EmailLogs", [](UAppClientMain* u) { u->EmailLogs(); }, Property("CPU/EMAIL-LOGS", "1")},
        {"ClearLogs", [](UAppClientMain* u) { u->ClearLogs(); }, Property("CPU/CLEAR-LOGS", "1")},
        {"OrientationAdaptationOff", [](UAppClientMain* u) { u->OrientationAdaptationOff(true); },
         Property("FORMS/ORIENTATION-ADAPTATION-OFF", "1")},
        {"DisplayOnIfCharging", [](UAppClientMain* u) { u->DisplayOnIfCharging(4000000000u); },
         Property("FORMS/DISPLAY-ON-IF-CHARGING", "4000000000")},
        {"StatusBarAppearance", [](UAppClientMain* u) { u->StatusBarAppearance(1, 1, 5); },
         Property("FORMS/STATUS-BAR-APPEARANCE", "50331653")},
        {"RingInHeadset", [](UAppClientMain* u) { u->RingInHeadset(true); }, Property("FORMS/RING-IN-HEADSET", "1")},
        {"HideFromNativeCallList", [](UAppClientMain* u) { u->HideFromNativeCallList(false); },
         Property("FORMS/HIDE-FROM-NATIVE-CALL-LIST", "0")},
        {"ActiveAfterClose", [](UAppClientMain* u) { u->ActiveAfterClose(true); },
         Property("FORMS/ACTIVE-AFTER-CLOSE", "1")},
        {"ActiveAfterCloseAsked", [](UAppClientMain* u) { u->ActiveAfterCloseAsked(true); },
         Property("FORMS/ACTIVE-AFTER-CLOSE-ASKED", "1")},
        {"CxUse", [](UAppClientMain* u) { u->CxUse(true, "ring", false, 2, 3); },
         "forms_cx_use(0,true,\"ring\",false,2,3)"},
        {"CxReportNewIncomingCall",
         [](UAppClientMain* u) { u->CxReportNewIncomingCall("c", "n", "name", nullptr, "d", true, false, true, false, true); },
         "forms_cx_report_new_incoming_call(0,\"c\",\"n\",\"name\",null,\"d\",21)"},
        {"CxReportOutgoingCallConnecting", [](UAppClientMain* u) { u->CxReportOutgoingCallConnecting("c"); },
         "forms_cx_report_outgoing_call_connecting(0,\"c\")"},
        {"CxReportOutgoingCallConnected", [](UAppClientMain* u) { u->CxReportOutgoingCallConnected("c"); },
         "forms_cx_report_outgoing_call_connected(0,\"c\")"},
        {"CxReportCallUpdated",
         [](UAppClientMain* u) { u->CxReportCallUpdated("c", "n", "", "t", "d", false, true, false, false, false); },
         "forms_cx_report_call_updated(0,\"c\",\"n\",\"\",\"t\",\"d\",2)"},
        {"CxReportCallEnded", [](UAppClientMain* u) { u->CxReportCallEnded("c", 4); }, "forms_cx_report_call_ended(0,\"c\",4)"},
        {"CxRequestStartCall", [](UAppClientMain* u) { u->CxRequestStartCall("c", "n", "name", true); },
         "forms_cx_request_start_call(0,\"c\",\"n\",\"name\",true)"},
        {"CxRequestEndCall", [](UAppClientMain* u) { u->CxRequestEndCall("c"); }, "forms_cx_request_end_call(0,\"c\")"},
        {"CxRequestSetHeldCall", [](UAppClientMain* u) { u->CxRequestSetHeldCall("c", true); },
         "forms_cx_request_set_held_call(0,\"c\",true)"},
        {"CxRequestSetMutedCall", [](UAppClientMain* u) { u->CxRequestSetMutedCall("c", false); },
         "forms_cx_request_set_muted_call(0,\"c\",false)"},
        {"CxRequestSetGroupCall", [](UAppClientMain* u) { u->CxRequestSetGroupCall("c", "o"); },
         "forms_cx_request_set_group_call(0,\"c\",\"o\")"},
        {"CxRequestPlayDtmf", [](UAppClientMain* u) { u->CxRequestPlayDtmf("c", "12#"); },
         "forms_cx_request_play_dtmf(0,\"c\",\"12#\")"},
        {"StartScreenCapture", [](UAppClientMain* u) { u->StartScreenCapture(); }, "forms_start_screen_capture(0)"},
        {"StopScreenCapture", [](UAppClientMain* u) { u->StopScreenCapture(); }, "forms_stop_screen_capture(0)"},
        {"RccAppConnected", [](UAppClientMain* u) { u->RccAppConnected(true); }, Property("PHONE/RCC-APP-CONNECTED", "1")},
    };
    return cases;
}

TEST_F(IosMainSlots, EachOperationReachesTheMainThreadOnceAsItsRingOperation)
{
    for (const SlotCase& c : Cases()) {
        recorder.seen.clear();
        c.call(main);
        EXPECT_TRUE(recorder.seen.empty()) << c.slot << ": nothing runs before the main thread is woken";
        EndOfPass();
        EXPECT_EQ(Joined(recorder.seen), c.posted) << c.slot;
        EndOfPass();
        EXPECT_EQ(Joined(recorder.seen), c.posted) << c.slot << ": delivered once";
    }
}

TEST_F(IosMainSlots, OperationsOfOneLoopPassArriveInOrderAfterOneWakeUp)
{
    std::string expected;
    for (const SlotCase& c : Cases()) {
        c.call(main);
        expected += c.posted;
    }
    EndOfPass();
    EXPECT_EQ(recorder.signals, 1);
    EXPECT_EQ(Joined(recorder.seen), expected);
}

TEST_F(IosMainSlots, TheFormsAreGreetedWithTheEnglishTextsThenCreate)
{
    delete main;
    main = new ios_main(mux);
    EndOfPass();
    EXPECT_EQ(Joined(recorder.seen), FormTexts("forms_add_localized_text", localizedEnglish) + "forms_create(0)");
}

}  // namespace
