#pragma once
// Calls posted to an IoMux and run on its thread. A UIoExec is its own queue entry for its first
// pending post; further posts of the same object while it is queued add a UIoExecAnchor each,
// which carries that post's data. The queue is circular and doubly linked with an anchor as its
// head, so unlinking never needs the loop: destroying a UIoExec drops all its pending posts.
// All links are touched only with the owning loop's lock held.

class UIoExecAnchor;

class UIoExec {
public:
    UIoExec();
    UIoExec(const UIoExec&) = delete;
    UIoExec& operator=(const UIoExec&) = delete;
    // Drops every pending post of this object.
    virtual ~UIoExec();
    // Called once per post with that post's data.
    virtual void IoExec(void* data) = 0;

    bool IsQueued() const { return queueNext != this; }
    // Drops every pending post (IoMux::CancelExec).
    void CancelPosts();

private:
    friend class IoMux;
    friend class UIoExecAnchor;
    void QueueAppend(UIoExec* head);
    void QueueUnlink();

    void* data;             // data of the post that queued this object itself
    UIoExec* owner;         // this for a UIoExec, the posted object for an anchor
    UIoExec* anchorNext;    // ring of this object's extra posts (anchors)
    UIoExec* anchorPrev;
    UIoExec* queueNext;     // queue links, pointing to this when not queued
    UIoExec* queuePrev;
};

// Stands in the queue for a repeated post of owner, or serves as a queue head.
class UIoExecAnchor : public UIoExec {
public:
    UIoExecAnchor() {}
    UIoExecAnchor(UIoExec* owner, void* data);
    ~UIoExecAnchor() override;
    void IoExec(void* data) override;  // never runs

private:
    friend class IoMux;
};

// One of several independent calls of one object: a class derives from one UIoExecSubclass per
// tag type and overrides IoExec(Tag*, void*) for each (with `using UIoExecSubclass<Tag>::IoExec;`
// per tag, so that the overloads do not hide each other). Post it as
// static_cast<UIoExecSubclass<Tag>*>(this).
template <class Tag> class UIoExecSubclass : public UIoExec {
public:
    virtual void IoExec(Tag* tag, void* data) = 0;

protected:
    void IoExec(void* data) final { IoExec((Tag*)nullptr, data); }
};
