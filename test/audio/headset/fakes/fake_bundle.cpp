#include "test/audio/headset/fakes/fake_bundle.h"

const char* FakeHeadsetBundleDir()
{
    return HUBLIO_HEADSET_BUNDLE;
}
