#pragma once
// The application's entitlements: the property list "entitlements.plist" among the bundle's
// resources (BundleResourcesDirectory).
#include <string>

// The string of an entry of the list's top dictionary; empty when the file, the entry or its
// string is missing or the list cannot be read.
std::string EntitlementString(const char* key);
// The push environment ("aps-environment") is "development".
bool EntitlementsPushDevelopment();
