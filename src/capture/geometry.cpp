#include "geometry.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace brimlo::capture {

namespace {

constexpr int kMinSide = 16;
constexpr int kMaxSide = 8192;
constexpr int kMaxRate = 60;
constexpr int kMaxPeriod = 86400;

bool isPlainNameChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
}

int evenDown(int64_t v) {
    return int(v & ~int64_t(1));
}

} // namespace

int checkParams(const CaptureParams& p) {
    // The prefix becomes part of a path: only a plain name can neither leave
    // the evidence folder nor collide with another recording's pattern.
    const void* end = std::memchr(p.FilePrefix, '\0', sizeof p.FilePrefix);
    if (end == nullptr || end == p.FilePrefix)
        return TRQ_ERR_PREFIX;
    for (const char* c = p.FilePrefix; c != end; ++c)
        if (!isPlainNameChar(*c))
            return TRQ_ERR_PREFIX;
    if (p.iFramePerSecond < 0 || p.iFramePerSecond > kMaxRate)
        return TRQ_ERR_RATE;
    if (p.iStillShotPeriod < 0 || p.iStillShotPeriod > kMaxPeriod)
        return TRQ_ERR_PERIOD;
    if (p.iFramePerSecond == 0 && p.iStillShotPeriod == 0)
        return TRQ_ERR_NOTHING;
    // The box matters only for video, but a nonsense box is a sign of a
    // garbled block, so it is refused in still-only mode too.
    if (p.Width < kMinSide || p.Width > kMaxSide || p.Height < kMinSide || p.Height > kMaxSide)
        return TRQ_ERR_SIZE;
    if (p.StillFullSize != 0 && p.StillFullSize != 1)
        return TRQ_ERR_FULL_SIZE_FLAG;
    if (p.StillFullSize == 0) {
        const int32_t* c = p.StillCoordinates;
        if (c[2] <= c[0] || c[3] <= c[1])
            return TRQ_ERR_REGION;
    }
    return TRQ_OK;
}

Size fitVideoSize(Size screen, int maxWidth, int maxHeight) {
    int64_t w = screen.width, h = screen.height;
    if (w > maxWidth || h > maxHeight) {
        // Whichever side runs into the box first sets the scale.
        if (int64_t(maxWidth) * screen.height <= int64_t(maxHeight) * screen.width) {
            w = maxWidth;
            h = int64_t(screen.height) * maxWidth / screen.width;
        } else {
            h = maxHeight;
            w = int64_t(screen.width) * maxHeight / screen.height;
        }
    }
    return {std::max(2, evenDown(w)), std::max(2, evenDown(h))};
}

Rect clipStillRect(const int32_t coordinates[4], Size screen) {
    int64_t left = std::max<int64_t>(coordinates[0], 0);
    int64_t top = std::max<int64_t>(coordinates[1], 0);
    int64_t right = std::min<int64_t>(coordinates[2], screen.width);
    int64_t bottom = std::min<int64_t>(coordinates[3], screen.height);
    if (right <= left || bottom <= top)
        return {};
    Rect r{int(left), int(top), evenDown(right - left), evenDown(bottom - top)};
    if (r.width == 0 || r.height == 0)
        return {};
    return r;
}

std::string videoFileName(const char* prefix, int number) {
    char name[TRQ_PREFIX_SIZE + 16];
    std::snprintf(name, sizeof name, "%s%04d.avi", prefix, number);
    return name;
}

std::string stillFileName(const char* prefix, int number) {
    char name[TRQ_PREFIX_SIZE + 16];
    std::snprintf(name, sizeof name, "%s%04ds.avi", prefix, number);
    return name;
}

} // namespace brimlo::capture
