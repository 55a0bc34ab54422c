// Coding a picture's blocks on several threads: the updates (order, numbering, coder and bytes)
// are the ones a single thread gives.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "appsharing/picture_encoder.h"
#include "test/appsharing/test_pictures.h"

namespace {

struct Recorded {
    u32 column, row;
    i32 x, y, width, height;
    u32 version, update, coder;
    std::vector<byte> data;
    bool operator==(const Recorded&) const = default;
};

struct Recorder : UPictureEncoder {
    void PictureSize(u32, u32) override { sizes++; }
    void PictureUpdate(ImageUpdate* u) override
    {
        updates.push_back({u->column, u->row, u->x, u->y, u->width, u->height, u->version, u->update, u->coder,
                           std::vector<byte>(u->data, u->data + u->size)});
        delete u;
    }
    int sizes = 0;
    std::vector<Recorded> updates;
};

PicturePixels Pixels(const TestPicture& p)
{
    PicturePixels pixels;
    pixels.pixels = p.pixels.data();
    pixels.stride = pixels.width = p.width;
    pixels.height = p.height;
    return pixels;
}

// A desktop, then a changed region (text and a photograph), then a window switch.
std::vector<TestPicture> Sequence(u32 w, u32 h)
{
    std::vector<TestPicture> pictures;
    TestPicture desktop(w, h, 0xff2d5f8a);
    PaintText(desktop, 20, 20, w / 2, h / 2, 1);
    PaintPhoto(desktop, w / 2, h / 3, w / 3, h / 2, 2);
    pictures.push_back(desktop);
    TestPicture region = desktop;
    PaintText(region, w / 4, h / 4, w / 3, h / 5, 3);
    PaintPhoto(region, 10, h * 2 / 3, w / 4, h / 4, 4);
    pictures.push_back(region);
    TestPicture other(w, h, 0xffeeeeee);
    PaintText(other, 0, 0, w, h, 5);
    PaintPhoto(other, w / 5, h / 5, w / 2, h / 2, 6);
    pictures.push_back(other);
    return pictures;
}

// Every update of the sequence coded on threads threads, picture by picture.
std::vector<std::vector<Recorded>> Encode(const std::vector<TestPicture>& pictures, u32 threads)
{
    std::vector<std::vector<Recorded>> out;
    std::vector<ImageBufferAppBlock> records;
    PictureEncoderParams params;
    params.maxNumUpdates = 10;
    params.maxUpdateSum = 1 << 20;
    params.codingThreads = threads;
    for (size_t i = 0; i < pictures.size(); i++) {
        Recorder r;
        PicturePixels now = Pixels(pictures[i]);
        PicturePixels before;
        if (i) before = Pixels(pictures[i - 1]);
        EncodePicture(nullptr, now, i ? &before : nullptr, records, i == 0, params, &r);
        out.push_back(std::move(r.updates));
    }
    return out;
}

TEST(PictureEncoderThreadsTest, UpdatesAreTheSingleThreadOnes)
{
    struct Case {
        u32 width, height, threads;
    };
    // More threads than blocks, a few, the default; an edge of partial blocks.
    const Case cases[] = {{200, 130, 64}, {640, 400, 4}, {700, 333, 3}, {640, 400, 0}};
    std::set<u32> coders;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " threads " << c.threads);
        std::vector<TestPicture> pictures = Sequence(c.width, c.height);
        std::vector<std::vector<Recorded>> one = Encode(pictures, 1);
        std::vector<std::vector<Recorded>> many = Encode(pictures, c.threads);
        ASSERT_EQ(one.size(), many.size());
        for (size_t i = 0; i < one.size(); i++) {
            SCOPED_TRACE(testing::Message() << "picture " << i);
            EXPECT_FALSE(one[i].empty());
            ASSERT_EQ(one[i].size(), many[i].size());
            for (size_t k = 0; k < one[i].size(); k++) {
                EXPECT_TRUE(one[i][k] == many[i][k]) << "update " << k;
                coders.insert(one[i][k].coder);
            }
        }
    }
    // Every coding took part.
    EXPECT_EQ(coders, (std::set<u32>{IMAGE_CODER_PNG, IMAGE_CODER_JPEG, IMAGE_CODER_SOLID}));
}

}  // namespace
