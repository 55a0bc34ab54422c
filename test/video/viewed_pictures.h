#pragma once
// The pictures a viewer of our simulated cameras decoded, as the video call tests record them:
// each picture's frame counter read from the camera pattern, and what a run of them shows. A
// far peer (aiortc, Chromium) writes the luma planes it decodes to a file that ReadLumas reads.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/camera_pattern/camera_pattern.h"

// One decoded picture as the browser saw it.
struct ViewedPicture {
    long counter;  // -1: the counter did not read
    int width, height;
    long ms;  // when it was decoded
};

// What a run of pictures shows: the counters read in increasing order (none unreadable), the
// longest stretch of the camera's own time that no picture showed (the counters skipped, at the
// camera's frame duration: a frozen picture, however busy the machine), and the longest time
// between two pictures as they were decoded here.
struct ViewedRun {
    size_t count = 0;
    bool inOrder = true;
    long unreadable = 0;
    long longestFrozenMs = 0;
    long longestGapMs = 0;
    long first = -1, last = -1;
    int width = 0, height = 0;  // of the last picture
    std::string Text() const
    {
        return std::to_string(count) + " pictures, counters " + std::to_string(first) + ".." + std::to_string(last) +
               (inOrder ? " in order" : " OUT OF ORDER") + ", " + std::to_string(unreadable) +
               " unreadable, longest frozen " + std::to_string(longestFrozenMs) + " ms of the camera's time, " +
               "longest gap here " + std::to_string(longestGapMs) + " ms, last " + std::to_string(width) + "x" +
               std::to_string(height);
    }
};

// The pictures from index from (to the end, or to before index to) of a camera at frameMs.
inline ViewedRun ViewedRunOf(const std::vector<ViewedPicture>& p, size_t from, size_t to = (size_t)-1,
                             double frameMs = 0)
{
    ViewedRun r;
    if (to > p.size()) to = p.size();
    for (size_t i = from; i < to; i++) {
        const ViewedPicture& v = p[i];
        r.count++;
        r.width = v.width;
        r.height = v.height;
        if (i > from) r.longestGapMs = std::max(r.longestGapMs, v.ms - p[i - 1].ms);
        if (v.counter < 0) {
            r.unreadable++;
            continue;
        }
        if (r.last >= 0 && v.counter <= r.last) r.inOrder = false;
        if (r.last >= 0) r.longestFrozenMs = std::max(r.longestFrozenMs, (long)((double)(v.counter - r.last) * frameMs));
        if (r.first < 0) r.first = v.counter;
        r.last = v.counter;
    }
    return r;
}

// The pictures a peer decoded, from the luma planes it wrote (width, height, bytes per row as
// little-endian 32-bit numbers, then the rows), as the browser's view would record them.
inline std::vector<ViewedPicture> ReadLumas(const std::string& path)
{
    std::vector<ViewedPicture> out;
    std::ifstream in(path, std::ios::binary);
    for (;;) {
        u32 head[3];
        if (!in.read((char*)head, sizeof(head))) break;
        std::vector<byte> rows((size_t)head[2] * head[1]);
        if (!head[0] || !head[1] || head[2] < head[0] || !in.read((char*)rows.data(), (std::streamsize)rows.size()))
            break;
        u32 counter = 0;
        bool read = CameraPatternReadCounter(rows.data(), (int)head[2], (int)head[0], (int)head[1], &counter);
        out.push_back({read ? (long)counter : -1, (int)head[0], (int)head[1], 0});
    }
    return out;
}
