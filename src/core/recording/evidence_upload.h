#pragma once

#include "base/config.h"
#include "net/socket.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace brimlo::recording {

// Where the moved progress of an upload goes. Called on the thread that
// runs the upload.
class UploadProgressSink {
public:
    virtual ~UploadProgressSink() = default;
    // `setRange` true: the range becomes 0 .. total and the position 0
    // before `position` is set.
    virtual void uploadProgress(bool setRange, int total, int position) = 0;
};

// The evidence library's progress callback. It has no context argument, so
// the sink and the pending-range flag belong to the thread running the
// upload (see ProgressScope).
int OnUploadProgress(int total, int sent);

// Routes OnUploadProgress on this thread to `sink` while it lives, with the
// range pending.
class ProgressScope {
public:
    explicit ProgressScope(UploadProgressSink* sink);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    // Lets the next progress report set the range again.
    static void setRangePending();
};

// The files a sealing lists, with their kinds: complete videos 0 .. count - 2
// (the last one is cut off by the stop), then every still.
std::vector<std::pair<int, std::filesystem::path>> sealList(const std::filesystem::path& folder,
                                                            const std::string& serial, int videoCount, int stillCount);

// Deletes the files of one recording: videos and stills 0 .. count (both
// bounds included, as a count can be one short of what was written) and
// the evidence file. Missing files are passed over.
void RemoveEvidenceFiles(const std::filesystem::path& folder, const std::string& serial, int videoCount,
                         int stillCount);

// Deletes every file in the folder; links are removed, never followed, and
// subfolders are left alone.
void ClearEvidenceFolder(const std::filesystem::path& folder);

// The folder of a member's recordings that could not be delivered, beside
// EvidenceFile/: "<root>/KeptEvidence/<safe id>". The ID's bytes other than
// letters, digits, '-' and '_' are written as %XX, so no ID reaches outside.
std::filesystem::path keptFolderFor(const std::filesystem::path& evidenceFolder, const std::string& userId);
std::string safeFolderName(const std::string& userId);

// Everything one sealing and upload needs, copied, so the job shares
// nothing with the thread that started it.
struct SealRequest {
    std::string otp;    // CP949
    std::string userId; // CP949
    std::string serial;
    char evidenceType = 'S';
    int videoCount = 0; // as the capture component reported them
    int stillCount = 0;
    // The folder holding the recording's files: EvidenceFile/ for a fresh
    // recording, the kept recording's own folder for a redelivery.
    std::filesystem::path workFolder;
    bool redelivery = false;
    // The member's kept folder, where a failed fresh recording goes.
    std::filesystem::path keptFolder;
    base::Config config; // evidence addresses, TSA address and port
    net::Timeouts timeouts{};
    int evidenceIndex = 0;
    long long now = 0; // seconds since 1970 UTC; 0 takes the clock
};

struct StatusShown {
    int soundId;
    std::string text; // UTF-8
};
struct ReportMade {
    int code;
    std::string text; // CP949; empty for the catalogue description
};

// What the job did, for the main thread to show and send.
struct SealOutcome {
    int result = 0;
    std::vector<StatusShown> statuses;
    std::vector<ReportMade> reports;
    // Bodies of error replies the server sent; the view's error-reply
    // handler shows them on the main thread.
    std::vector<std::string> errorReplies;
    // Where the recording now waits for the next login; empty when it was
    // delivered (or there was nothing to keep).
    std::filesystem::path kept;
};

// Seals the recording when it has no evidence file yet, announces it to the
// Evidence server, uploads it and waits for the final acknowledgement. A
// fresh recording always leaves its folder empty: delivered, or moved to the
// kept folder. A kept recording's folder is removed once delivered, and
// otherwise keeps its sealed evidence file. Safe on any thread.
SealOutcome runSealJob(const SealRequest& request, UploadProgressSink* progress);

// Moves a recording that could not be sealed now (the program is ending)
// to the member's kept folder, unsealed, for the next login to deliver.
// The kept folder, or empty when nothing could be kept.
std::filesystem::path keepUnsentRecording(const SealRequest& request);

// One kept recording as found on disk.
struct KeptRecording {
    std::filesystem::path folder;
    std::string serial;
    char evidenceType = 'S';
    int videoCount = 0;
    int stillCount = 0;
    long long keptAt = 0;
};

// The member's kept recordings, oldest first.
std::vector<KeptRecording> findKeptRecordings(const std::filesystem::path& keptFolder);

// How long a recording that could not be delivered is kept.
inline constexpr long long kKeepSeconds = 90LL * 24 * 60 * 60;

} // namespace brimlo::recording
