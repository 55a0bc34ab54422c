#pragma once
// The text toolbox: every str function, base64 and host_to_ascii.
#include "sdk/common/base64.h"
#include "sdk/common/idna.h"
#include "sdk/common/punycode.h"
#include "sdk/common/str_compare.h"
#include "sdk/common/str_hex.h"
#include "sdk/common/str_ip.h"
#include "sdk/common/str_utf.h"
