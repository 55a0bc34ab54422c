#pragma once
// A heap copy of s (malloc; the owner frees it with free); null for null.
char* str_dup(const char* s);
