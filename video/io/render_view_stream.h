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
#include "sdk/common/loop/io_exec.h"

class IInstanceLog;
class IoMux;
class RenderView;

class RenderViewStream : public IRenderVideoStream, public UMediaDecoder, public UIoExec {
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
    void IoExec(void* data) override;

    IoMux* const mux;
    URenderVideoStream* const user;
    IInstanceLog* const log;
    std::shared_ptr<RenderView> view;
    IMediaDecoder* decoder;
    bool closing = false;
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
