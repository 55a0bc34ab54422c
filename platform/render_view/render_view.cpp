#include "platform/render_view/render_view.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

std::shared_ptr<RenderView> RenderView::Open()
{
    const char* path = getenv("HUBLIO_VIDEO_VIEW");
    if (!path || !*path) return nullptr;
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        fprintf(stderr, "HUBLIO_VIDEO_VIEW: cannot write %s (%s): a file that can be made there expected\n", path,
                strerror(errno));
        return nullptr;
    }
    return std::shared_ptr<RenderView>(new RenderView(fd));
}

RenderView::~RenderView()
{
    close(fd);
}

void RenderView::Show(const byte* luma, int width, int height, int stride)
{
    if (fd < 0 || !luma || width <= 0 || height <= 0 || stride < width) return;
    std::vector<byte> record(12 + (size_t)width * (size_t)height);
    const u32 head[3] = {(u32)width, (u32)height, (u32)width};
    for (size_t i = 0; i < 3; i++)
        for (size_t b = 0; b < 4; b++) record[i * 4 + b] = (byte)(head[i] >> (8 * b));
    for (int y = 0; y < height; y++)
        memcpy(&record[12 + (size_t)y * (size_t)width], luma + (size_t)y * (size_t)stride, (size_t)width);
    if (write(fd, record.data(), record.size()) != (ssize_t)record.size()) {
        close(fd);  // a full disk ends the recording, not the program
        fd = -1;
    }
}
