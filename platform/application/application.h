#pragma once
// The desktop application object as the shell sees it. One object per process (PlatformApp):
// Run launches the application (the delegate hears will/did finish launching; the workspace lists
// it among the running applications under its bundle identifier until Run returns), then runs the
// main thread's run loop, which executes the calls of the main queue, the calls scheduled after
// a delay, and the termination requests (Terminate, SIGINT, SIGTERM). It returns the exit
// status once the application has terminated or Exit was called.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class ApplicationTerminateReply { Cancel, Now, Later };
enum class ActivationPolicy { Regular, Accessory, Prohibited };

// The application delegate. Main thread only.
class UApplicationDelegate {
public:
    virtual void ApplicationWillFinishLaunching() {}
    virtual void ApplicationDidFinishLaunching() {}
    virtual void ApplicationWillBecomeActive() {}
    virtual void ApplicationDidBecomeActive() {}
    virtual void ApplicationWillResignActive() {}
    virtual void ApplicationDidResignActive() {}
    virtual ApplicationTerminateReply ApplicationShouldTerminate() { return ApplicationTerminateReply::Now; }
    virtual void ApplicationWillTerminate() {}
    // A delegate method scheduled by name from another thread (the bridge's ios_* functions);
    // arg is the method's text argument or null.
    virtual void ApplicationPerform(const char* method, const char* arg) {}

protected:
    ~UApplicationDelegate() = default;
};

// A modal alert: message, informative text, buttons from the first (the default) on, and a
// suppression check box when its title is not empty.
struct AlertRequest {
    std::string message;
    std::string informative;
    std::vector<std::string> buttons;
    std::string suppressionTitle;
};
struct AlertAnswer {
    int button = 0;  // index into buttons
    bool suppressed = false;
};

class IApplication {
public:
    virtual void SetDelegate(UApplicationDelegate* delegate) = 0;
    virtual UApplicationDelegate* Delegate() = 0;

    // Blocks SIGINT and SIGTERM in the calling thread (threads started later inherit it), so
    // that only the run loop receives them. Called by main before anything starts a thread.
    virtual void TakeTerminationSignals() = 0;
    // Launches and runs the loop on the calling thread (the main thread); returns the status.
    virtual int Run() = 0;

    // A termination request: the delegate answers now, cancels, or replies later.
    virtual void Terminate() = 0;
    // The delayed answer to a request the delegate answered with Later.
    virtual void ReplyToApplicationShouldTerminate(bool terminate) = 0;
    // Ends the run loop with status, without asking the delegate.
    virtual void Exit(int status) = 0;

    // Runs call on the main thread after ms; the id cancels it.
    virtual uint64_t PerformAfterDelay(unsigned ms, std::function<void()> call) = 0;
    // False when the call has already run or was cancelled.
    virtual bool CancelPerform(uint64_t id) = 0;

    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual bool IsActive() = 0;
    virtual void Hide() = 0;
    virtual void Unhide() = 0;
    virtual ActivationPolicy GetActivationPolicy() = 0;
    virtual void SetActivationPolicy(ActivationPolicy policy) = 0;

    // Shows the alert and returns the user's answer (here: logged, kept, answered by script).
    virtual AlertAnswer RunModalAlert(const AlertRequest& alert) = 0;
    // A user notification shown, and withdrawn by its identifier.
    virtual void DeliverNotification(const std::string& identifier, const std::string& title,
                                     const std::string& text) = 0;
    virtual void RemoveNotification(const std::string& identifier) = 0;
    // The identifier of the user notification whose activation launched the application, empty
    // when it was launched otherwise.
    virtual std::string LaunchUserNotification() = 0;
    // A notification to other applications of this user.
    virtual void PostDistributedNotification(const std::string& name, const std::string& object) = 0;

protected:
    ~IApplication() = default;
};

// The process's application object.
IApplication* PlatformApp();

// The mouse location in screen coordinates, origin at the bottom-left corner of the main
// display, y growing upwards (simulated: where the tests put it, the display's centre at start).
void PlatformMouseLocation(double* x, double* y);

// The workspace's icon of a file or application bundle path, as RGBA pixels (8 bits per
// sample, rows top down). The stand-in draws a 32 x 32 icon whose colour follows the path.
void PlatformWorkspaceIcon(const char* path, std::vector<unsigned char>* rgba, int* width, int* height);

// The system's pointing-hand cursor as RGBA pixels (8 bits per sample, rows top down, two pixels
// per point) and its hot spot in points from the top-left corner.
void PlatformPointingHandCursor(std::vector<unsigned char>* rgba, int* width, int* height, double* hotX, double* hotY);
