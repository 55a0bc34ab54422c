#pragma once
// The text toolbox: every str function, base64 and host_to_ascii.
#include "sdk/common/text/base64.h"
#include "sdk/common/text/idna.h"
#include "sdk/common/text/punycode.h"
#include "sdk/common/text/str_compare.h"
#include "sdk/common/text/str_hex.h"
#include "sdk/common/text/str_ip.h"
#include "sdk/common/text/str_utf.h"
