#include "sdk/common/loop/timer_index.h"

const TimerIndexNode timerIndexNoNode = {};

namespace {

const int nodesPerBlock = 512;

}  // namespace

TimerIndexNodes::~TimerIndexNodes()
{
    for (TimerIndexNode* b : blocks) delete[] b;
}

void TimerIndexNodes::AddBlock()
{
    TimerIndexNode* b = new TimerIndexNode[nodesPerBlock];
    blocks.push_back(b);
    // Chained so that they are handed out in address order.
    for (int i = nodesPerBlock - 1; i >= 0; i--) Give(&b[i]);
}
