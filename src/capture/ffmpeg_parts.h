#pragma once

#include "geometry.h"

#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace brimlo::capture {

std::string avErrorText(int err);

// One x11grab input. It never paces itself (the capture thread keeps the
// time), so a read returns the screen as it is now.
class ScreenGrabber {
public:
    ScreenGrabber() = default;
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    // The whole screen when region is null. TRQ_OK or TRQ_ERR_NO_DISPLAY.
    int open(const char* display, const Rect* region, std::string& error);
    Size size() const { return m_size; }
    // A fresh picture into packet, described by picture(); TRQ_ERR_GRAB on failure.
    int grab(AVPacket* packet, std::string& error);
    AVPixelFormat format() const { return m_format; }

private:
    AVFormatContext* m_input = nullptr;
    Size m_size;
    AVPixelFormat m_format = AV_PIX_FMT_NONE;
};

// Converts grabbed pictures into 4:2:0 frames of one output size.
class Converter {
public:
    ~Converter();
    int setup(Size source, AVPixelFormat sourceFormat, Size target, std::string& error);
    // Converts the top left part of the grabbed picture of the source size.
    int convert(const AVPacket& grabbed, int grabbedWidth, std::string& error);
    AVFrame* frame() const { return m_frame; }

private:
    SwsContext* m_sws = nullptr;
    AVFrame* m_frame = nullptr;
    Size m_source;
    AVPixelFormat m_format = AV_PIX_FMT_NONE;
};

// One AVI file of MPEG-4 part 2 video in 4:2:0, without B-frames.
class AviWriter {
public:
    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // quality is MPEG-4's quantiser, 2 (best) to 31.
    int open(const std::string& path, Size size, int fps, int quality, std::string& error);
    bool isOpen() const { return m_output != nullptr; }
    // pts counts frame periods from the file's start and must grow.
    int write(AVFrame* frame, int64_t pts, std::string& error);
    // Drains the encoder, writes the index and closes: TRQ_OK only when the
    // whole file reached the disk.
    int finish(std::string& error);
    // Closes and deletes an unfinished file.
    void discard();
    // Bytes that reached the file since the last call.
    int64_t takeBytes();

private:
    int drain(std::string& error);
    void release();

    std::string m_path;
    AVCodecContext* m_encoder = nullptr;
    AVFormatContext* m_output = nullptr;
    AVStream* m_stream = nullptr;
    AVPacket* m_packet = nullptr;
    int64_t m_reported = 0;
    int64_t m_written = 0;
    bool m_created = false; // the file exists and is not complete
};

} // namespace brimlo::capture
