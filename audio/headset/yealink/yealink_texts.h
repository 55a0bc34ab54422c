#pragma once
// The Yealink provider's log texts of the SDK's values; empty for a value outside a table.
const char* YealinkReturnCodeText(int code);
const char* YealinkErrorStatusText(unsigned status);
const char* YealinkCallControlText(int code);
const char* YealinkCallActionName(unsigned action);
const char* YealinkInputName(unsigned input);
