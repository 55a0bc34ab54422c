// The screen buffer fed by a peer: a sequence of operations (add an update, change the size,
// clear, register or unregister a sink), then the stored picture painted through the decoder.
// Every announcement a sink hears must name an update that the buffer then returns, with the
// announced numbers, inside the grid.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "appsharing/block_decoder.h"
#include "appsharing/screen_buffer.h"
#include "fuzz/appsharing/fuzz_update.h"

namespace {

class CheckingSink : public IScreenSink {
public:
    explicit CheckingSink(IScreenBuffer* buffer) : buffer(buffer) {}
    void ImageVersionAdded(u32 column, u32 row, u32 version) override
    {
        ImageUpdate* u = buffer->GetImageUpdate(column, row);
        if (!u || u->version != version || u->column != column || u->row != row) abort();
    }
    void LowQualityImageAdded() override {}
    void ImageUpdateAdded(u32 column, u32 row, u32 update) override
    {
        ImageUpdate* u = buffer->GetImageUpdateVersion(column, row, update);
        if (!update || !u || u->update != update || u->column != column || u->row != row) abort();
    }
    void UpdateAppResolution(u32 width, u32 height) override {}
    IScreenBuffer* buffer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IScreenBuffer* buffer = IScreenBuffer::Create(nullptr);
    CheckingSink first(buffer);
    CheckingSink late(buffer);
    buffer->RegisterScreenSink(&first);
    u32 width = 0;
    u32 height = 0;
    while (size > 0) {
        uint8_t op = data[0];
        data++;
        size--;
        if (op < 0xf0) {
            ImageUpdate* u = FuzzUpdate(data, size, op % 64);
            if (!u) break;
            buffer->AddImageUpdate(u);
        }
        else if (op == 0xf0 && size >= 4) {
            width = FuzzU16(data) % 1921;
            height = FuzzU16(data + 2) % 1089;
            buffer->UpdateAppResolution(width, height);
            data += 4;
            size -= 4;
        }
        else if (op == 0xf1) {
            buffer->Clear();
        }
        else if (op == 0xf2) {
            buffer->RegisterScreenSink(&late);
        }
        else if (op == 0xf3) {
            buffer->UnregisterScreenSink(&late);
        }
    }
    if (width && height) {
        std::vector<u32> picture((size_t)width * height);
        RenderScreenBuffer(nullptr, buffer, picture.data(), width, height);
    }
    buffer->UnregisterScreenSink(&late);
    delete buffer;
    return 0;
}
