#include "platform/tone_playback/tone_files.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>

#include "platform/documents/documents_dir.h"
#include "platform/tone_playback/tone_decode_av.h"

namespace {

bool Decodable(const std::string& path)
{
    SF_INFO info = {};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return AvToneDecodable(path);
    sf_close(f);
    return info.channels > 0 && info.samplerate > 0;
}

std::vector<ToneFile> FilesIn(const std::string& base, const char* folder, bool skipMak)
{
    std::vector<ToneFile> files;
    if (base.empty()) return files;
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::path(base) / folder;
    // Stepped with the error code: a range-for would throw on an error while reading the folder.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::directory_entry& entry = *it;
        if (skipMak && entry.path().extension() == ".mak") continue;
        if (!entry.is_regular_file(ec) || !Decodable(entry.path().string())) continue;
        files.push_back({entry.path().string(), entry.path().filename().string(), entry.path().stem().string()});
    }
    std::sort(files.begin(), files.end(), [](const ToneFile& a, const ToneFile& b) { return a.fileName < b.fileName; });
    return files;
}

}  // namespace

std::vector<ToneFile> ToneFiles(const char* folder)
{
    return FilesIn(DocumentsDirectory(), folder, false);
}

std::vector<ToneFile> BundleToneFiles(const char* folder)
{
    return FilesIn(BundleResourcesDirectory(), folder, true);
}

bool DecodeToneFile(const std::string& path, std::vector<float>* samples, double* rate)
{
    SF_INFO info = {};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return AvDecodeTone(path, samples, rate);
    std::vector<float> frames(4096 * (size_t)info.channels);
    samples->clear();
    for (;;) {
        sf_count_t got = sf_readf_float(f, frames.data(), 4096);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; i++) {
            float sum = 0;
            for (int c = 0; c < info.channels; c++) sum += frames[(size_t)i * info.channels + c];
            samples->push_back(sum / (float)info.channels);
        }
    }
    sf_close(f);
    *rate = info.samplerate;
    return !samples->empty();
}
