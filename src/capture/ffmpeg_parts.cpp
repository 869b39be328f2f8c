#include "ffmpeg_parts.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace brimlo::capture {

std::string avErrorText(int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

ScreenGrabber::~ScreenGrabber() {
    avformat_close_input(&m_input);
}

int ScreenGrabber::open(const char* display, const Rect* region, std::string& error) {
    const AVInputFormat* x11grab = av_find_input_format("x11grab");
    if (x11grab == nullptr) {
        error = "this FFmpeg has no x11grab input";
        return TRQ_ERR_NO_DISPLAY;
    }
    AVDictionary* options = nullptr;
    // Far above any rate we record at, so that x11grab never sleeps: the
    // capture thread waits itself, where a still shot or a stop can wake it.
    av_dict_set(&options, "framerate", "1000", 0);
    if (region != nullptr) {
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", region->width, region->height);
        av_dict_set(&options, "video_size", size, 0);
        av_dict_set_int(&options, "grab_x", region->left, 0);
        av_dict_set_int(&options, "grab_y", region->top, 0);
    }
    int err = avformat_open_input(&m_input, display, x11grab, &options);
    av_dict_free(&options);
    if (err < 0) {
        error = std::string("cannot grab the X display ") + display + ": " + avErrorText(err);
        return TRQ_ERR_NO_DISPLAY;
    }
    if (m_input->nb_streams != 1 || m_input->streams[0]->codecpar->codec_id != AV_CODEC_ID_RAWVIDEO) {
        error = "x11grab offered no picture stream";
        avformat_close_input(&m_input);
        return TRQ_ERR_NO_DISPLAY;
    }
    const AVCodecParameters* par = m_input->streams[0]->codecpar;
    m_size = {par->width, par->height};
    m_format = AVPixelFormat(par->format);
    return TRQ_OK;
}

int ScreenGrabber::grab(AVPacket* packet, std::string& error) {
    av_packet_unref(packet);
    int err = av_read_frame(m_input, packet);
    if (err < 0) {
        error = "reading the screen failed: " + avErrorText(err);
        return TRQ_ERR_GRAB;
    }
    return TRQ_OK;
}

Converter::~Converter() {
    sws_freeContext(m_sws);
    av_frame_free(&m_frame);
}

int Converter::setup(Size source, AVPixelFormat sourceFormat, Size target, std::string& error) {
    m_source = source;
    m_format = sourceFormat;
    m_sws = sws_getContext(source.width, source.height, sourceFormat, target.width, target.height, AV_PIX_FMT_YUV420P,
                           SWS_BILINEAR, nullptr, nullptr, nullptr);
    m_frame = av_frame_alloc();
    if (m_sws == nullptr || m_frame == nullptr) {
        error = "cannot set up the picture conversion";
        return TRQ_ERR_ENCODER;
    }
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = target.width;
    m_frame->height = target.height;
    if (av_frame_get_buffer(m_frame, 0) < 0) {
        error = "no memory for a picture";
        return TRQ_ERR_RESOURCES;
    }
    return TRQ_OK;
}

int Converter::convert(const AVPacket& grabbed, int grabbedWidth, std::string& error) {
    int linesizes[4] = {};
    if (av_image_fill_linesizes(linesizes, m_format, grabbedWidth) < 0 ||
        int64_t(linesizes[0]) * m_source.height > grabbed.size) {
        error = "the grabbed picture is smaller than the screen";
        return TRQ_ERR_GRAB;
    }
    // The encoder may still hold the previous picture.
    if (av_frame_make_writable(m_frame) < 0) {
        error = "no memory for a picture";
        return TRQ_ERR_RESOURCES;
    }
    const uint8_t* planes[4] = {grabbed.data, nullptr, nullptr, nullptr};
    sws_scale(m_sws, planes, linesizes, 0, m_source.height, m_frame->data, m_frame->linesize);
    return TRQ_OK;
}

AviWriter::~AviWriter() {
    discard();
}

int AviWriter::open(const std::string& path, Size size, int fps, int quality, std::string& error) {
    m_path = path;
    m_written = m_reported = 0;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (codec == nullptr) {
        error = "this FFmpeg has no MPEG-4 encoder";
        return TRQ_ERR_ENCODER;
    }
    m_encoder = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    if (m_encoder == nullptr || m_packet == nullptr) {
        release();
        error = "no memory for the encoder";
        return TRQ_ERR_RESOURCES;
    }
    m_encoder->width = size.width;
    m_encoder->height = size.height;
    m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    m_encoder->time_base = AVRational{1, fps};
    m_encoder->framerate = AVRational{fps, 1};
    // A key frame every two seconds: a file cut short still plays up to
    // close to its end.
    m_encoder->gop_size = 2 * fps;
    m_encoder->max_b_frames = 0;
    m_encoder->flags |= AV_CODEC_FLAG_QSCALE;
    m_encoder->global_quality = FF_QP2LAMBDA * quality;
    m_encoder->thread_count = 1;
    int err = avcodec_open2(m_encoder, codec, nullptr);
    if (err < 0) {
        release();
        error = "cannot open the MPEG-4 encoder: " + avErrorText(err);
        return TRQ_ERR_ENCODER;
    }
    err = avformat_alloc_output_context2(&m_output, nullptr, "avi", path.c_str());
    if (err < 0 || m_output == nullptr) {
        release();
        error = "cannot set up an AVI file: " + avErrorText(err);
        return TRQ_ERR_ENCODER;
    }
    m_stream = avformat_new_stream(m_output, nullptr);
    if (m_stream == nullptr || avcodec_parameters_from_context(m_stream->codecpar, m_encoder) < 0) {
        release();
        error = "cannot set up the AVI stream";
        return TRQ_ERR_ENCODER;
    }
    m_stream->time_base = m_encoder->time_base;
    err = avio_open(&m_output->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (err < 0) {
        release();
        error = "cannot create " + path + ": " + avErrorText(err);
        return TRQ_ERR_FILE;
    }
    m_created = true;
    err = avformat_write_header(m_output, nullptr);
    if (err < 0) {
        discard();
        error = "cannot write the AVI header of " + path + ": " + avErrorText(err);
        return TRQ_ERR_FILE;
    }
    return TRQ_OK;
}

int AviWriter::drain(std::string& error) {
    for (;;) {
        int err = avcodec_receive_packet(m_encoder, m_packet);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return TRQ_OK;
        if (err < 0) {
            error = "encoding failed: " + avErrorText(err);
            return TRQ_ERR_ENCODER;
        }
        av_packet_rescale_ts(m_packet, m_encoder->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        err = av_write_frame(m_output, m_packet);
        av_packet_unref(m_packet);
        if (err < 0) {
            error = "writing " + m_path + " failed: " + avErrorText(err);
            return TRQ_ERR_FILE;
        }
        m_written = avio_tell(m_output->pb);
    }
}

int AviWriter::write(AVFrame* frame, int64_t pts, std::string& error) {
    frame->pts = pts;
    int err = avcodec_send_frame(m_encoder, frame);
    if (err < 0) {
        error = "encoding failed: " + avErrorText(err);
        return TRQ_ERR_ENCODER;
    }
    return drain(error);
}

int AviWriter::finish(std::string& error) {
    int result = TRQ_OK;
    if (avcodec_send_frame(m_encoder, nullptr) < 0)
        result = TRQ_ERR_ENCODER;
    if (result == TRQ_OK)
        result = drain(error);
    if (result == TRQ_OK) {
        int err = av_write_trailer(m_output);
        // The index is written through the buffer: a full disk may only
        // show when it is flushed.
        avio_flush(m_output->pb);
        if (err >= 0 && m_output->pb->error < 0)
            err = m_output->pb->error;
        int closed = avio_closep(&m_output->pb);
        if (err >= 0)
            err = closed;
        if (err < 0) {
            error = "completing " + m_path + " failed: " + avErrorText(err);
            result = TRQ_ERR_FILE;
        }
    }
    if (result != TRQ_OK) {
        discard();
        return result;
    }
    release();
    m_created = false;
    // The index pass leaves the write position inside the header, so the
    // file's true length is read from the disk.
    struct stat st {};
    if (::stat(m_path.c_str(), &st) == 0 && st.st_size > m_written)
        m_written = st.st_size;
    return TRQ_OK;
}

void AviWriter::discard() {
    release();
    if (m_created)
        ::unlink(m_path.c_str());
    m_created = false;
}

void AviWriter::release() {
    if (m_output != nullptr) {
        avio_closep(&m_output->pb);
        avformat_free_context(m_output);
        m_output = nullptr;
    }
    m_stream = nullptr;
    avcodec_free_context(&m_encoder);
    av_packet_free(&m_packet);
}

int64_t AviWriter::takeBytes() {
    int64_t bytes = m_written - m_reported;
    m_reported = m_written;
    return bytes;
}

} // namespace brimlo::capture
