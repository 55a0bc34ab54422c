#pragma once
// The recording container of application sharing: every sample goes to the target unchanged.
#include "media/media_endpoint.h"

class AppClientMedia;

class AppSharingContainer : public IMediaContainer {
public:
    AppSharingContainer(UMediaContainer* target, AppClientMedia* service) : target(target), service(service) {}

    void PutSample(const byte* data, int len, u32 timestamp) override;
    void Initialize() override {}

    UMediaContainer* target;
    AppClientMedia* service; // kept, not used
};
