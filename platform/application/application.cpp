#include "platform/application/application.h"

#include <signal.h>

#include <deque>
#include <mutex>

#include "platform/application/application_testing.h"
#include "platform/application/main_run_loop.h"
#include "platform/documents/documents_dir.h"
#include "platform/launcher/launcher.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"

namespace {

const char* PolicyName(ActivationPolicy p)
{
    switch (p) {
    case ActivationPolicy::Regular: return "regular";
    case ActivationPolicy::Accessory: return "accessory";
    default: return "prohibited";
    }
}

class LinuxApplication : public IApplication {
public:
    void SetDelegate(UApplicationDelegate* d) override { delegate = d; }
    UApplicationDelegate* Delegate() override { return delegate; }
    void TakeTerminationSignals() override { loop.TakeSignals(); }

    int Run() override
    {
        status = 0;
        terminating = false;
        std::string bundle = BundleIdentifier();
        PlatformLog("Application launching");
        if (!LauncherAnnounceRunning(bundle.c_str())) PlatformLog("Application %s not listed as running", bundle.c_str());
        if (delegate) delegate->ApplicationWillFinishLaunching();
        if (delegate) delegate->ApplicationDidFinishLaunching();
        loop.Run([this](int sig) {
            PlatformLog("Application termination request by signal %d", sig);
            Terminate();
        });
        LauncherWithdrawRunning(bundle.c_str());
        PlatformLog("Application ended with status %d", status);
        return status;
    }

    void Terminate() override
    {
        // A request that waits for its reply takes no second one.
        if (terminating) return;
        ApplicationTerminateReply reply = delegate ? delegate->ApplicationShouldTerminate() : ApplicationTerminateReply::Now;
        if (reply == ApplicationTerminateReply::Later) terminating = true;
        else if (reply == ApplicationTerminateReply::Now) Finish();
    }

    void ReplyToApplicationShouldTerminate(bool terminate) override
    {
        if (!terminating) return;
        terminating = false;
        if (terminate) Finish();
    }

    void Exit(int code) override
    {
        status = code;
        loop.Stop();
    }

    uint64_t PerformAfterDelay(unsigned ms, std::function<void()> call) override { return loop.After(ms, std::move(call)); }
    bool CancelPerform(uint64_t id) override { return loop.Cancel(id); }

    void Activate() override
    {
        // The notifications come from the run loop, as they do after the window server answered.
        PlatformMainQueueAsync([this] {
            if (active) return;
            if (delegate) delegate->ApplicationWillBecomeActive();
            active = true;
            if (delegate) delegate->ApplicationDidBecomeActive();
        });
    }
    void Deactivate() override
    {
        PlatformMainQueueAsync([this] {
            if (!active) return;
            if (delegate) delegate->ApplicationWillResignActive();
            active = false;
            if (delegate) delegate->ApplicationDidResignActive();
        });
    }
    bool IsActive() override { return active; }
    void Hide() override { PlatformLog("Application hidden"); }
    void Unhide() override { PlatformLog("Application unhidden"); }
    ActivationPolicy GetActivationPolicy() override { return policy; }
    void SetActivationPolicy(ActivationPolicy p) override
    {
        policy = p;
        PlatformLog("Application activation policy %s", PolicyName(p));
    }

    AlertAnswer RunModalAlert(const AlertRequest& alert) override
    {
        AlertAnswer answer;
        std::lock_guard<std::mutex> g(lock);
        alerts.push_back(alert);
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        const std::string& button =
            answer.button >= 0 && (size_t)answer.button < alert.buttons.size() ? alert.buttons[answer.button] : "";
        PlatformLog("Alert \"%s\" \"%s\" answered \"%s\"%s", alert.message.c_str(), alert.informative.c_str(),
                    button.c_str(), answer.suppressed ? " (do not ask again)" : "");
        return answer;
    }

    void DeliverNotification(const std::string& id, const std::string& title, const std::string& text) override
    {
        PlatformLog("Notification %s: %s", id.c_str(), title.c_str());
        std::lock_guard<std::mutex> g(lock);
        notifications.push_back("deliver " + id + " " + title + ": " + text);
    }
    void RemoveNotification(const std::string& id) override
    {
        std::lock_guard<std::mutex> g(lock);
        notifications.push_back("remove " + id);
    }

    std::string LaunchUserNotification() override
    {
        std::lock_guard<std::mutex> g(lock);
        return launchNotification;
    }

    void PostDistributedNotification(const std::string& name, const std::string& object) override
    {
        PlatformLog("Distributed notification %s %s", name.c_str(), object.c_str());
        std::lock_guard<std::mutex> g(lock);
        notifications.push_back("distributed " + name + " " + object);
    }

    void Reset()
    {
        delegate = nullptr;
        active = false;
        terminating = false;
        policy = ActivationPolicy::Regular;
        loop.Clear();
        std::lock_guard<std::mutex> g(lock);
        alerts.clear();
        answers.clear();
        notifications.clear();
        launchNotification.clear();
    }

    void Finish()
    {
        if (delegate) delegate->ApplicationWillTerminate();
        status = 0;
        loop.Stop();
    }

    UApplicationDelegate* delegate = nullptr;
    MainRunLoop loop;
    int status = 0;
    bool terminating = false;
    bool active = false;
    ActivationPolicy policy = ActivationPolicy::Regular;
    std::mutex lock;  // the records, which tests read
    std::vector<AlertRequest> alerts;
    std::deque<AlertAnswer> answers;
    std::vector<std::string> notifications;
    std::string launchNotification;
};

LinuxApplication& App()
{
    static LinuxApplication app;
    return app;
}

}  // namespace

IApplication* PlatformApp()
{
    return &App();
}

std::vector<AlertRequest> PlatformAppTakeAlerts()
{
    std::lock_guard<std::mutex> g(App().lock);
    std::vector<AlertRequest> a;
    a.swap(App().alerts);
    return a;
}

void PlatformAppQueueAlertAnswer(const AlertAnswer& answer)
{
    std::lock_guard<std::mutex> g(App().lock);
    App().answers.push_back(answer);
}

std::vector<std::string> PlatformAppTakeNotifications()
{
    std::lock_guard<std::mutex> g(App().lock);
    std::vector<std::string> n;
    n.swap(App().notifications);
    return n;
}

void PlatformAppSetLaunchNotification(const std::string& identifier)
{
    std::lock_guard<std::mutex> g(App().lock);
    App().launchNotification = identifier;
}

void PlatformAppReset()
{
    App().Reset();
}
