#pragma once
// Test controls of the plug-in mechanism's stand-in.
#include "platform/cfplugin/cf_plugin.h"

extern "C" {
// Makes dictionary (retained; null: none) the main bundle's information dictionary.
void CFBundleTestingSetInfoDictionary(CFDictionaryRef dictionary);
// Instances registered for the factory and not yet removed.
CFIndex CFPlugInTestingInstanceCount(CFUUIDRef factoryID);
// Objects created and not yet released to their end (constants not counted).
CFIndex CFTestingLiveObjects();
}
