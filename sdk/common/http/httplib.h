#pragma once
// The HTTP library: status texts, method numbers, the head parser and the request builder.
#include "sdk/common/http/httplib_builder.h"
#include "sdk/common/http/httplib_method.h"
#include "sdk/common/http/httplib_parser.h"
#include "sdk/common/http/httplib_status.h"
