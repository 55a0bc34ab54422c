#pragma once
// The application's build number as text, set by the build (-DHUBLIO_BUILD_NUMBER=\"...\").
#ifndef HUBLIO_BUILD_NUMBER
#define HUBLIO_BUILD_NUMBER "0"
#endif
