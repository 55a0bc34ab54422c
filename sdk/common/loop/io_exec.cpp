#include "sdk/common/loop/io_exec.h"

#include "sdk/common/log/debug_assert.h"

UIoExec::UIoExec()
    : data(nullptr), owner(this), anchorNext(this), anchorPrev(this), queueNext(this), queuePrev(this)
{
}

UIoExec::~UIoExec()
{
    CancelPosts();
}

void UIoExec::CancelPosts()
{
    // Anchors unlink themselves from the ring and the queue when deleted.
    while (anchorNext != this) delete static_cast<UIoExecAnchor*>(anchorNext);
    QueueUnlink();
}

void UIoExec::QueueAppend(UIoExec* head)
{
    queuePrev = head->queuePrev;
    queueNext = head;
    head->queuePrev->queueNext = this;
    head->queuePrev = this;
}

void UIoExec::QueueUnlink()
{
    queuePrev->queueNext = queueNext;
    queueNext->queuePrev = queuePrev;
    queueNext = queuePrev = this;
}

UIoExecAnchor::UIoExecAnchor(UIoExec* postedExec, void* postData)
{
    owner = postedExec;
    data = postData;
    anchorPrev = postedExec->anchorPrev;
    anchorNext = postedExec;
    postedExec->anchorPrev->anchorNext = this;
    postedExec->anchorPrev = this;
}

UIoExecAnchor::~UIoExecAnchor()
{
    anchorPrev->anchorNext = anchorNext;
    anchorNext->anchorPrev = anchorPrev;
    anchorNext = anchorPrev = this;
    QueueUnlink();
}

void UIoExecAnchor::IoExec(void* data)
{
    ASSERT("UIoExec::IoExec not implemented");
}
