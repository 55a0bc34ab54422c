#pragma once
// Random (version 4) UUIDs, e.g. for STUN transaction identifiers.
#include "sdk/common/base/types.h"

void GenerateUuid(byte out[16]);
