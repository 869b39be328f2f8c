/* Records the screen with trqcapture for a number of seconds and prints the
 * process's CPU time, so that run_bench.sh can set it against ffmpeg's.
 *   capture_bench <seconds> <fps> <width> <height> */
#include <trqcapture/trqcapture.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: capture_bench <seconds> <fps> <width> <height>\n");
        return 2;
    }
    CaptureParams params;
    memset(&params, 0, sizeof params);
    params.iFramePerSecond = atoi(argv[2]);
    params.Width = atoi(argv[3]);
    params.Height = atoi(argv[4]);
    params.StillFullSize = 1;
    strcpy(params.FilePrefix, "bench");
    int32_t r = TRQ_StartCapture(&params);
    if (r != TRQ_OK) {
        fprintf(stderr, "start: %d %s\n", r, TRQ_EVI_GetErrorReason(r));
        return 1;
    }
    struct timespec wait = {atoi(argv[1]), 0};
    nanosleep(&wait, NULL);
    int32_t videos = 0, stills = 0;
    r = TRQ_StopCapture(&videos, &stills);
    if (r != TRQ_OK) {
        fprintf(stderr, "stop: %d %s\n", r, TRQ_EVI_GetErrorReason(r));
        return 1;
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("%.3f %d\n",
           usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6,
           videos);
    return 0;
}
