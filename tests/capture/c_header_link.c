/* The public header compiles as plain C11 and the calls link from C. */
#include <trqcapture/trqcapture.h>

#include <stdio.h>
#include <string.h>

static int onError(const CaptureErrorReport* report) { return report->code == 0; }
static int onProgress(const CaptureProgressReport* report) { return report->bytes < 0; }

int main(void) {
    CaptureParams params;
    memset(&params, 0, sizeof params);
    params.CB_NotifyError = onError;
    params.OnCaptureProgress = onProgress;
    /* No prefix: refused before any screen is touched. */
    if (TRQ_StartCapture(&params) != TRQ_ERR_PREFIX)
        return 1;
    int32_t videoCount = 0, stillCount = 0;
    if (TRQ_StopCapture(&videoCount, &stillCount) != TRQ_ERR_NOT_RECORDING)
        return 1;
    if (TRQ_EVI_GetErrorReason(12345) == NULL)
        return 1;
    printf("C header: ok (%zu-byte parameter block)\n", sizeof params);
    return 0;
}
