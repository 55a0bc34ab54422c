#pragma once
// Process-wide state of the driver that the relay reads.
#include "sdk/common/base/types.h"
#include "sdk/common/loop/vstd_list.h"

// The client's maximum write size minus 1, from the write hook.
u16 DriverMaxDataSize();

class CitrixVirtualChannel;
// The driver's channels (in practice one).
vstd::list<CitrixVirtualChannel>& DriverChannels();
// The channel of the driver's list that the poll serves; null before the open and after the close.
CitrixVirtualChannel* DriverFirstChannel();
