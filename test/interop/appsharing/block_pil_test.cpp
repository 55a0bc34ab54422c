// Block pictures as an independent reader sees them: PIL decodes every coding the encoder
// writes. PNG blocks must decode bit for bit as libpng decodes them (and as the source, when it
// has no more than 256 colours); JPEG blocks must keep a PSNR floor; a palette of a picture with
// more colours must stay within the error that libimagequant itself states for that picture.
#include <gtest/gtest.h>
#include <libimagequant.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "appsharing/block_decoder.h"
#include "appsharing/block_encoder.h"
#include "test/appsharing/test_pictures.h"
#include "test/test_paths.h"

namespace {

constexpr int jpegQuality = 75;
// PSNR floor of the photograph-like JPEG blocks at quality 75 (measured about 34.6 dB).
constexpr double jpegPsnrFloor = 30.0;

struct Block {
    std::string name;
    TestPicture source;
    u32 coder;
    std::vector<byte> data;
};

class PilDecoder {
public:
    PilDecoder()
    {
        char pattern[] = "/tmp/hublio-pil-XXXXXX";
        dir = mkdtemp(pattern) ? pattern : "";
    }
    ~PilDecoder()
    {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // PIL's RGB of every block, in order; fails the test when PIL did not read one.
    std::vector<std::vector<byte>> Decode(const std::vector<Block>& blocks)
    {
        std::string command = "/usr/bin/python3 " + std::string(HublioSourceDir()) + "/scripts/pil_decode.py";
        for (const Block& b : blocks) {
            std::string path = dir + "/" + b.name;
            std::ofstream(path, std::ios::binary).write((const char*)b.data.data(), (std::streamsize)b.data.size());
            command += " " + path;
        }
        int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << command;
        std::vector<std::vector<byte>> out;
        for (const Block& b : blocks) {
            std::ifstream in(dir + "/" + b.name + ".rgb", std::ios::binary);
            out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            EXPECT_EQ(out.back().size(), (size_t)b.source.width * b.source.height * 3) << b.name << ": PIL gave no picture";
        }
        return out;
    }

    std::string dir;
};

std::vector<byte> Rgb(const TestPicture& p)
{
    std::vector<byte> rgb;
    for (u32 v : p.pixels) {
        rgb.push_back((byte)(v >> 16));
        rgb.push_back((byte)(v >> 8));
        rgb.push_back((byte)v);
    }
    return rgb;
}

// The block as libpng or libjpeg decodes it (through the receiving side's decoder).
std::vector<byte> LibraryDecode(const Block& b)
{
    ImageUpdate u;
    u.width = (i32)b.source.width;
    u.height = (i32)b.source.height;
    u.coder = b.coder;
    u.data = (byte*)b.data.data();
    u.size = (u32)b.data.size();
    TestPicture out(b.source.width, b.source.height, 0);
    EXPECT_TRUE(DecodeImageUpdate(nullptr, &u, out.pixels.data(), out.width, out.height)) << b.name;
    u.data = nullptr;
    return Rgb(out);
}

double Mse(const std::vector<byte>& a, const std::vector<byte>& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) sum += ((double)a[i] - b[i]) * ((double)a[i] - b[i]);
    return sum / (double)a.size();
}

double Psnr(const std::vector<byte>& a, const std::vector<byte>& b)
{
    double mse = Mse(a, b);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

Block Encoded(const std::string& name, TestPicture p)
{
    BlockEncoding c;
    EXPECT_EQ(EncodeBlockRect(nullptr, p.pixels.data(), p.width, 0, 0, p.width, p.height, jpegQuality, &c), BlockEncodeResult::Ok);
    Block b{name, std::move(p), c.coder, std::vector<byte>(c.data, c.data + c.size)};
    free(c.data);
    return b;
}

Block Written(const std::string& name, TestPicture p, bool palette)
{
    size_t capacity = BlockPictureCapacity(p.width, p.height);
    std::vector<byte> buffer(capacity);
    size_t n = palette ? PngWritePalette(nullptr, p.pixels.data(), p.width, p.width, p.height, buffer.data(), capacity)
                       : PngWriteTruecolour(nullptr, p.pixels.data(), p.width, p.width, p.height, buffer.data(), capacity);
    EXPECT_GT(n, 0u) << name;
    buffer.resize(n);
    return Block{name, std::move(p), IMAGE_CODER_PNG, std::move(buffer)};
}

// libimagequant's own mean square error for the picture, with the settings of the palette path.
double StatedPaletteError(const TestPicture& p)
{
    std::vector<byte> rgba;
    for (u32 v : p.pixels) {
        rgba.push_back((byte)(v >> 16));
        rgba.push_back((byte)(v >> 8));
        rgba.push_back((byte)v);
        rgba.push_back(255);
    }
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 256);
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), (int)p.width, (int)p.height, 0.45455);
    liq_result* result = nullptr;
    EXPECT_EQ(liq_image_quantize(image, attr, &result), LIQ_OK);
    liq_set_output_gamma(result, 0.45455);
    liq_set_dithering_level(result, 0.0f);
    std::vector<byte> indexes((size_t)p.width * p.height);
    liq_write_remapped_image(result, image, indexes.data(), indexes.size());
    double error = liq_get_quantization_error(result);
    liq_result_destroy(result);
    liq_image_destroy(image);
    liq_attr_destroy(attr);
    return error;
}

TestPicture Text(u32 w, u32 h, u32 seed)
{
    TestPicture p(w, h);
    PaintText(p, 0, 0, w, h, seed);
    return p;
}

TestPicture Photo(u32 w, u32 h, u32 seed)
{
    TestPicture p(w, h);
    PaintPhoto(p, 0, 0, w, h, seed);
    return p;
}

TEST(BlockPilTest, PilReadsEveryCodingAsTheLibrariesDo)
{
    std::vector<Block> blocks;
    blocks.push_back(Encoded("text.png", Text(128, 128, 1)));
    blocks.push_back(Encoded("text-edge.png", Text(255, 200, 2)));
    blocks.push_back(Encoded("photo.jpg", Photo(200, 150, 3)));
    blocks.push_back(Encoded("photo-edge.jpg", Photo(255, 255, 4)));
    blocks.push_back(Written("photo-rgb.png", Photo(128, 208, 5), false));
    blocks.push_back(Written("photo-palette.png", Photo(128, 128, 6), true));
    ASSERT_EQ(blocks[0].coder, IMAGE_CODER_PNG);
    ASSERT_EQ(blocks[1].coder, IMAGE_CODER_PNG);
    ASSERT_EQ(blocks[2].coder, IMAGE_CODER_JPEG);
    ASSERT_EQ(blocks[3].coder, IMAGE_CODER_JPEG);

    PilDecoder pil;
    std::vector<std::vector<byte>> decoded = pil.Decode(blocks);
    ASSERT_EQ(decoded.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); i++) {
        const Block& b = blocks[i];
        std::vector<byte> source = Rgb(b.source);
        std::vector<byte> library = LibraryDecode(b);
        if (b.coder == IMAGE_CODER_PNG) {
            EXPECT_EQ(decoded[i], library) << b.name << ": PIL and libpng differ";
        }
        else {
            double psnr = Psnr(decoded[i], source);
            EXPECT_GT(psnr, jpegPsnrFloor) << b.name;
            EXPECT_GT(Psnr(library, source), jpegPsnrFloor) << b.name;
        }
        if (b.name.rfind("text", 0) == 0 || b.name == "photo-rgb.png") {
            EXPECT_EQ(decoded[i], source) << b.name << ": a lossless block";
        }
    }
    // More than 256 colours: the palette keeps within what libimagequant states for it. It
    // states its error as the squared differences of a pixel's channels summed and divided by 6,
    // weighted by its gamma model; in those units PIL's picture stays within 25 % of it.
    double stated = StatedPaletteError(blocks[5].source);
    double measured = Mse(decoded[5], Rgb(blocks[5].source)) * 3.0 / 6.0;
    EXPECT_GT(stated, 0.0);
    EXPECT_LE(measured, 1.25 * stated) << "stated " << stated;
    std::printf("palette MSE %.2f (libimagequant states %.2f); JPEG PSNR %.1f and %.1f dB\n", measured, stated,
                Psnr(decoded[2], Rgb(blocks[2].source)), Psnr(decoded[3], Rgb(blocks[3].source)));
}

}  // namespace
