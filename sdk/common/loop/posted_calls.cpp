#include "sdk/common/loop/posted_calls.h"

#include <cstdint>

#include "sdk/common/loop/iomux.h"

PostedCalls::PostedCalls(IoMux* loop, UPostedCalls* owner, const StateLog& log)
    : loop(loop), owner(owner), pending(0), running(false), gone(nullptr), state(closeStates, CloseState::Open, log)
{
}

PostedCalls::~PostedCalls()
{
    if (gone) *gone = true;
}

void PostedCalls::Post(unsigned call)
{
    pending++;
    loop->PostExec(this, (void*)(uintptr_t)call);
}

void PostedCalls::PostLocked(unsigned call)
{
    loop->Lock();
    Post(call);
    loop->Unlock();
}

void PostedCalls::PostCheck()
{
    if (!pending) Post(checkClose);
}

void PostedCalls::Note()
{
    if (state.Is(CloseState::Open)) state.Move(CloseState::Noted);
}

void PostedCalls::Request()
{
    if (state.In(CloseState::Open, CloseState::Noted)) state.Move(CloseState::Requested);
    if (owner->CloseReady()) PostCheck();
}

bool PostedCalls::CloseInsteadOfStart()
{
    if (state.Is(CloseState::Open)) return false;
    Request();
    return true;
}

bool PostedCalls::Force()
{
    state.Move(CloseState::Forced);
    return CheckClose();
}

void PostedCalls::ForceLater()
{
    state.Move(CloseState::Forced);
    PostCheck();
}

bool PostedCalls::CheckClose()
{
    // Inside a posted call the owner may go on after this returns: the call's end checks again.
    if (running || pending || state.In(CloseState::Open, CloseState::Noted)) return false;
    if (state.Is(CloseState::Requested) && !owner->CloseReady()) return false;
    owner->AnswerOperations();
    if (pending) return false;
    state.Move(CloseState::Open);
    owner->FinalClose();
    return true;
}

void PostedCalls::IoExec(void* data)
{
    pending--;
    unsigned call = (unsigned)(uintptr_t)data;
    if (call != checkClose) {
        // The loop never runs a posted call inside another one of the same object.
        bool deleted = false;
        gone = &deleted;
        running = true;
        owner->PostedCall(call);
        if (deleted) return;
        gone = nullptr;
        running = false;
    }
    // The last use of this object: FinalClose may delete it.
    CheckClose();
}
