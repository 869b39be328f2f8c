#pragma once

#include <trqcapture/trqcapture.h>

#include <string>

namespace brimlo::capture {

struct Size {
    int width = 0;
    int height = 0;
};

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

// Checks everything in the block that needs no screen, before anything is
// allocated: a block that passes can be copied and acted upon safely.
int checkParams(const CaptureParams& params);

// The video size: the screen scaled down (never up) to fit within the
// block's box, its aspect kept, both sides even as 4:2:0 needs.
Size fitVideoSize(Size screen, int maxWidth, int maxHeight);

// The still-shot rectangle clipped to the screen and cut to even sides;
// width 0 when nothing of it is on the screen.
Rect clipStillRect(const int32_t coordinates[4], Size screen);

// 0000 to 9999; beyond that the names would stop sorting and the program
// would no longer find the files.
constexpr int kMaxFileNumber = 9999;

std::string videoFileName(const char* prefix, int number);
std::string stillFileName(const char* prefix, int number);

} // namespace brimlo::capture
