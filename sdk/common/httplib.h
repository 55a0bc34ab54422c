#pragma once
// The HTTP library: status texts, method numbers, the head parser and the request builder.
#include "sdk/common/httplib_builder.h"
#include "sdk/common/httplib_method.h"
#include "sdk/common/httplib_parser.h"
#include "sdk/common/httplib_status.h"
