#pragma once
// The posted results and the close of an object on an event loop: sockets now, and every later
// object whose operations answer through posted calls (ICE, TURN, DTLS, media channels).
//
// The rules it keeps:
// - A result is never delivered inside the call that started its operation: Post queues a call
//   of the owner's PostedCall for a later pass and counts it.
// - Every posted call runs, also when the object closes meanwhile: the final close waits for the
//   last of them, so an operation answered by a post has its one result before the close.
// - Once the close is due, the owner posts a result for every operation still open (queued data
//   that will not leave, say), and the close waits for those too.
// - The close is reported once, from a later pass than the user's call that asked for it.
//
// Threads: everything runs on the loop's thread, except PostLocked, which another thread calls
// to post (the loop's lock keeps the count, and the wake-up of poll() makes the loop take it up).
// A thread that already holds the loop's lock may call Post itself.
//
// Closing: a requested close (the user's Shutdown) also waits until the owner is ready (for
// example until queued data has left); a forced close (a failure) waits only for the posted
// calls. Once FinalClose has run the object is open again, as after its construction.
//
//   class Relay : public IRelay, public UPostedCalls {
//       void Send(...) override { ...; posts.Post(SEND_RESULT); }
//       void Shutdown() override { posts.Request(); }
//       void PostedCall(unsigned call) override { user->RelaySendResult(this); }
//       void FinalClose() override { user->RelayClosed(this); }  // the user may delete it here
//       PostedCalls posts{loop, this, {"Relay", this, log, logFlag}};
//   };
#include "sdk/common/loop/io_exec.h"
#include "sdk/common/state/state_machine.h"

class IoMux;

class UPostedCalls {
public:
    // One call posted by Post, with the value given there.
    virtual void PostedCall(unsigned call) = 0;
    // Asked before a requested close runs: false holds it until CheckClose is called again.
    virtual bool CloseReady() { return true; }
    // The close is due: Post a result for each operation that is still open.
    virtual void AnswerOperations() {}
    // The close itself: a lent buffer comes back, then the owner's last callback to its user.
    virtual void FinalClose() = 0;
    // PostedCall and FinalClose may delete the owner (a user's last result may be its end).

protected:
    ~UPostedCalls() = default;
};

enum class CloseState {
    Open,
    Noted,      // a close asked for by an object that has nothing to report yet
    Requested,  // waits for the posted calls and for the owner
    Forced,     // waits for the posted calls only
    Count,
};

constexpr StateTable<CloseState> closeStates = {
    {CloseState::Open, "Open", {CloseState::Noted, CloseState::Requested, CloseState::Forced}},
    {CloseState::Noted, "Noted", {CloseState::Requested, CloseState::Forced}},
    {CloseState::Requested, "Requested", {CloseState::Forced, CloseState::Open}},
    {CloseState::Forced, "Forced", {CloseState::Open}},
};

class PostedCalls : private UIoExec {
public:
    // log: where the close's moves are logged (the owner's kind, log and flag).
    PostedCalls(IoMux* loop, UPostedCalls* owner, const StateLog& log);
    ~PostedCalls() override;

    void Post(unsigned call);
    // Post from a thread other than the loop's, which does not hold the loop's lock.
    void PostLocked(unsigned call);
    unsigned Pending() const { return pending; }
    bool Open() const { return state.Is(CloseState::Open); }
    // The user asked for the close (a failure has not forced it).
    bool Requested() const { return state.In(CloseState::Noted, CloseState::Requested); }

    // Notes the close without posting anything: an object that has not started (no descriptor,
    // nothing to report) reports it only if a start follows (CloseInsteadOfStart).
    void Note();
    // The user's close: runs from a later pass once nothing is pending and the owner is ready
    // (or, when it is not ready yet, from the CheckClose that finds it ready).
    void Request();
    // A start (Connect, Bind) on an object whose close was asked for starts nothing: the close
    // goes ahead instead, reporting what made it (a failed open, say). True then.
    bool CloseInsteadOfStart();
    // A failure found in the loop's own callbacks: closes at once when nothing is pending,
    // otherwise after the last posted call, without asking the owner. True when the close ran:
    // the object may be gone.
    bool Force();
    // A failure found inside a call of the user: as Force, but from a later pass.
    void ForceLater();
    // After the owner's own work in a loop callback: runs the close if it is due. True when the
    // close ran: the object may be gone.
    bool CheckClose();

private:
    enum : unsigned { checkClose = ~0u };

    void IoExec(void* data) override;
    void PostCheck();

    IoMux* loop;
    UPostedCalls* owner;
    unsigned pending;
    bool running;  // inside the owner's PostedCall
    bool* gone;    // set when the owner is deleted inside its PostedCall
    StateMachine<CloseState> state;
};
