#pragma once
// The program's render streams on this platform: a peer's stream (type 0) that the remote-desktop
// client's view shows, decoded here by the program's decoder of its coder and handed to the view
// picture by picture. The provider makes one only where the machine has a view
// (platform/render_view); otherwise, and for the local preview (type 1), it makes none, as the
// application-sharing provider it wraps, which also completes its close.
#include <memory>

#include "video/io/render_video_provider.h"
#include "media_io/media_coder_if.h"
#include "media_io/render_video.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/state/state_machine.h"

class IInstanceLog;
class IoMux;
class RenderView;

// Closing waits for the decoder's close; Closed has answered RenderVideoStreamCloseResult.
enum class RenderViewStreamState { Showing, Closing, Closed, Count };

constexpr StateTable<RenderViewStreamState> renderViewStreamStates = {
    {RenderViewStreamState::Showing, "Showing", {RenderViewStreamState::Closing}},
    {RenderViewStreamState::Closing, "Closing", {RenderViewStreamState::Closed}},
    {RenderViewStreamState::Closed, "Closed", {}},
};

class RenderViewStream : public IRenderVideoStream, public UMediaDecoder, private UPostedCalls {
public:
    RenderViewStream(IoMux* mux, URenderVideoStream* user, IInstanceLog* log, int coder,
                     std::shared_ptr<RenderView> view);
    ~RenderViewStream() override;

    void RtpRecv(const u8* data, size_t len, u32 timestamp, int sequenceDifference, bool marker) override;
    // The decoder closes first; RenderVideoStreamCloseResult comes from a later loop pass, once.
    void Close() override;

private:
    void DecodeResult(IMediaDecoder* decoder, const void* data, int len, u32 timestamp, u32 duration,
                      const VideoFormat* format) override;
    void MediaDecoderCloseResult(IMediaDecoder* decoder) override;
    // UPostedCalls: nothing is posted but the close, which waits for the decoder.
    void PostedCall(unsigned) override {}
    bool CloseReady() override { return !decoder; }
    void FinalClose() override;

    URenderVideoStream* const user;
    IInstanceLog* const log;
    std::shared_ptr<RenderView> view;
    IMediaDecoder* decoder;
    StateMachine<RenderViewStreamState> state;
    PostedCalls posts;
};

class RenderViewProvider : public IRenderVideoProvider {
public:
    RenderViewProvider(IoMux* mux, URenderVideoProvider* user, IInstanceLog* log, std::shared_ptr<RenderView> view);
    static IRenderVideoProvider* Create(IoMux* mux, URenderVideoProvider* user, IInstanceLog* log);

    IRenderVideoStream* CreateRenderVideoStream(URenderVideoStream* user, int type, int coder) override;
    void Close() override { platform->Close(); }

private:
    IoMux* const mux;
    IInstanceLog* const log;
    std::shared_ptr<RenderView> view;
    std::unique_ptr<IRenderVideoProvider> platform;
};
