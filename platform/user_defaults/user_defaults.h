#pragma once
// The standard user defaults: text settings of the application by key. Set values are seen at
// once; synchronising writes them where the next start finds them (here: counted, for tests).
#include <string>

void UserDefaultsSetString(const std::string& key, const std::string& value);
// The value of key; empty when it was never set.
std::string UserDefaultsString(const std::string& key);
bool UserDefaultsSynchronize();
