/*
 * Maps each capture result code to a fixed English sentence for showing or logging, with one
 * catch-all text for any code it does not know.
 */
#include <trqcapture/trqcapture.h>

// Returns a pointer to a string literal, so the text lasts for the whole process and the caller
// must neither free nor change it. The C linkage lets callers outside C++ use it. Several texts
// state accepted ranges, such as the 1 to 99 character prefix and the 16 to 8192 pixel sizes, so a
// changed limit needs its text changed here as well.
extern "C" TRQ_API const char* TRQ_EVI_GetErrorReason(int32_t code) {
    switch (code) {
    case TRQ_OK:
        return "no error";
    case TRQ_ERR_RECORDING:
        return "a recording is already running; stop or abort it first";
    case TRQ_ERR_NOT_RECORDING:
        return "no recording has been started";
    case TRQ_ERR_PAUSED:
        return "the recording is already paused";
    case TRQ_ERR_NOT_PAUSED:
        return "the recording is not paused";
    case TRQ_ERR_ARGUMENT:
        return "a required pointer is missing";
    case TRQ_ERR_PREFIX:
        return "the file-name prefix must be 1 to 99 letters, digits, '-' or '_'";
    case TRQ_ERR_SIZE:
        return "width and height must each be 16 to 8192 pixels";
    case TRQ_ERR_RATE:
        return "the frame rate must be 0 (still shots only) to 60 frames per second";
    case TRQ_ERR_PERIOD:
        return "the still-shot period must be 0 to 86400 seconds";
    case TRQ_ERR_NOTHING:
        return "neither a frame rate nor a still-shot period was given: nothing to record";
    case TRQ_ERR_FULL_SIZE_FLAG:
        return "the full-size flag must be 0 or 1";
    case TRQ_ERR_REGION:
        return "the still-shot rectangle is empty or lies off the screen";
    case TRQ_ERR_NO_DISPLAY:
        return "no X server could be reached (is DISPLAY set?)";
    case TRQ_ERR_WAYLAND:
        return "this is a Wayland session: the screen cannot be recorded through X11 there";
    case TRQ_ERR_FOLDER:
        return "the evidence folder cannot be created or used";
    case TRQ_ERR_FILE:
        return "a recording file could not be written (disk full or no permission)";
    case TRQ_ERR_ENCODER:
        return "the video encoder or the AVI container failed";
    case TRQ_ERR_GRAB:
        return "the screen could not be read (X connection lost)";
    case TRQ_ERR_ENDED:
        return "the recording ended after an error; stop it to keep the files made so far";
    case TRQ_ERR_BUSY:
        return "still shots are asked for faster than they can be written";
    case TRQ_ERR_FROM_CALLBACK:
        return "the capture component cannot be called from inside its own callbacks";
    case TRQ_ERR_FILE_NUMBERS:
        return "the recording has used up its 10000 file numbers";
    case TRQ_ERR_RESOURCES:
        return "out of memory or threads";
    // Any value without a case, including a code added later without a text here, gets this
    // general sentence and never a null pointer.
    default:
        return "unknown capture error code";
    }
}
