/*
 * Turns one recording's video and still files into a single sealed evidence file through the
 * evidence library, announces it to the Evidence server, uploads it and waits for the final
 * acknowledgement. runSealJob does not send its statuses and reports itself: it collects them,
 * with any server error replies, in a SealOutcome for the thread that started it. A fresh
 * recording that fails moves into a per-member kept folder, together with a recording.txt
 * description. findKeptRecordings reads those folders back for a redelivery through the same job.
 * Upload progress reaches an UploadProgressSink through thread_local state that ProgressScope
 * sets, because the library's progress callback carries no context.
 */
#include "recording/evidence_upload.h"

#include "base/codes.h"
#include "net/connections.h"
#include "net/error_sink.h"
#include "net/message_io.h"
#include "net/tag_value_reader.h"
#include "recording/evidence_exchange.h"
#include "text/cp949.h"

#include <evidence/evidence.h>
#include <quillsafe/quillsafe.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace brimlo::recording {

namespace fs = std::filesystem;

namespace {

// Codes sent as reports. kSealFailed, kConnectFailed, kUploadFailed and kWrongAck also become the
// job's result; kRecvFailed is only a report code.
constexpr int kSealFailed = 3012;
constexpr int kConnectFailed = 3013;
constexpr int kUploadFailed = 3015;
constexpr int kRecvFailed = 2207;
constexpr int kWrongAck = 2067;
// writeInfo writes this description into every kept folder, and findKeptRecordings parses it.
constexpr const char* kInfoFile = "recording.txt";

// Set by ProgressScope and read by OnUploadProgress. Each thread has its own, so concurrent jobs
// never share a sink; null drops the reports.
thread_local UploadProgressSink* t_sink = nullptr;
// While true, the next OnUploadProgress call asks the sink to reset its range before moving the
// position.
thread_local bool t_rangePending = true;

// Keeps the job's reports for the main thread, which sends them.
class KeptReports : public net::ErrorSink {
public:
    // Holds a reference to SealOutcome::reports, so it must not outlive the outcome it fills.
    explicit KeptReports(std::vector<ReportMade>& out) : m_out(out) {}
    // A code-only report keeps its text empty, which ReportMade treats as "use the catalogue
    // description". Always returns 0.
    int SendError(int code) override {
        m_out.push_back({code, {}});
        return 0;
    }
    int SendError(int code, std::string_view text) override {
        m_out.push_back({code, std::string(text)});
        return 0;
    }

private:
    std::vector<ReportMade>& m_out;
};

// The serial followed by a four-digit zero-padded index: serial "123", n 7 gives "1230007.avi".
// The 16-byte buffer holds any int.
std::string videoName(const std::string& serial, int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d", n);
    return serial + b + ".avi";
}
// Same numbering as videoName with an "s" before the extension: serial "123", n 7 gives
// "1230007s.avi".
std::string stillName(const std::string& serial, int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d", n);
    return serial + b + "s.avi";
}

} // namespace

// The condition i + 1 < videoCount drops the last video. With videoCount 3 the list holds indices
// 0 and 1; with 0 or 1 it holds no video. All videos come first, then all stills, and buildNodes
// keeps this order.
std::vector<std::pair<int, fs::path>> sealList(const fs::path& folder, const std::string& serial, int videoCount,
                                               int stillCount) {
    std::vector<std::pair<int, fs::path>> list;
    for (int i = 0; i + 1 < videoCount; ++i)
        list.emplace_back(EVI_KIND_VIDEO, folder / videoName(serial, i));
    for (int i = 0; i < stillCount; ++i)
        list.emplace_back(EVI_KIND_STILL, folder / stillName(serial, i));
    return list;
}

namespace {

// The node list in the one Quillsafe heap, as the library frees it.
EvidenceFileNode* buildNodes(const std::vector<std::pair<int, fs::path>>& list, bool& ok) {
    // Appends through the tail pointer so the nodes keep the list's order. On failure it still
    // returns the nodes built so far with ok false, and the caller frees that partial list.
    ok = true;
    EvidenceFileNode* head = nullptr;
    EvidenceFileNode** tail = &head;
    for (const auto& [kind, path] : list) {
        const std::string p = path.string();
        auto* node = static_cast<EvidenceFileNode*>(QSF_calloc(1, sizeof(EvidenceFileNode)));
        // The ">=" leaves room for the terminator that the memcpy of size + 1 copies.
        if (!node || p.size() >= sizeof node->path) {
            QSF_free(node);
            ok = false;
            break;
        }
        node->kind = kind;
        std::memcpy(node->path, p.c_str(), p.size() + 1);
        *tail = node;
        tail = &node->next;
    }
    return head;
}

// Truncates to the field size less one and always terminates. For an 8-byte field, "abcdefghij"
// becomes "abcdefg" followed by a NUL.
void copyField(char (&field)[EVI_TEXT_SIZE], const std::string& text) {
    const std::size_t n = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Tries rename first. Only when rename reports an error does it copy with overwrite. After a copy
// the result depends on the copy alone, whatever the removal of the source does.
bool moveFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec)
        return true;
    // Another file system: copy, then remove the original.
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec))
        return false;
    fs::remove(from, ec);
    return true;
}

// Errors from create_directories are ignored; the symlink_status check decides instead. A path
// that is a link, or anything other than a directory, is refused. chmod then gives access to the
// owner only, and its result is not checked.
bool makePrivateFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(fs::symlink_status(folder, ec)))
        return false;
    ::chmod(folder.c_str(), 0700);
    return true;
}

// One key=value line per field, in the form findKeptRecordings parses. trunc replaces any earlier
// description, and write errors are not checked.
void writeInfo(const fs::path& folder, const SealRequest& r, long long now) {
    std::ofstream out(folder / kInfoFile, std::ios::trunc);
    out << "serial=" << r.serial << "\ntype=" << r.evidenceType << "\nvideo=" << r.videoCount
        << "\nstill=" << r.stillCount << "\ntime=" << now << "\n";
}

// Moves a failed fresh recording to the member's kept folder: its evidence
// file when sealed, else the recorded files for the next login to seal.
fs::path keepRecording(const SealRequest& r, bool sealed, long long now) {
    // Returns an empty path when no kept folder is configured or it cannot be made, and nothing is
    // moved.
    if (r.keptFolder.empty() || !makePrivateFolder(r.keptFolder))
        return {};
    // The folder is named serial-time. If that name is taken, a counter is added: with now 5000
    // and "123-5000" present, the loop tries "123-5000-1", then "123-5000-2", and so on.
    fs::path folder = r.keptFolder / (r.serial + "-" + std::to_string(now));
    for (int i = 1; fs::exists(folder); ++i)
        folder = r.keptFolder / (r.serial + "-" + std::to_string(now) + "-" + std::to_string(i));
    if (!makePrivateFolder(folder))
        return {};
    bool moved = true;
    // When sealed, only the .dat file moves. Otherwise every file in sealList that exists moves,
    // and missing ones are skipped.
    if (sealed) {
        moved = moveFile(r.workFolder / (r.serial + ".dat"), folder / (r.serial + ".dat"));
    } else {
        for (const auto& entry : sealList(r.workFolder, r.serial, r.videoCount, r.stillCount))
            if (fs::exists(entry.second))
                moved = moveFile(entry.second, folder / entry.second.filename()) && moved;
    }
    writeInfo(folder, r, now);
    // If any move failed, the whole new folder goes, including files already moved into it, and
    // the caller gets an empty path.
    if (!moved) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        return {};
    }
    return folder;
}

} // namespace

fs::path keepUnsentRecording(const SealRequest& request) {
    // Passes sealed false, so the raw recorded files move. A request time of 0 takes the clock.
    return keepRecording(request, false, request.now ? request.now : static_cast<long long>(std::time(nullptr)));
}

// ---------------------------------------------------------------- progress

int OnUploadProgress(int total, int sent) {
    // Divides both values by ten until total fits in four digits, which keeps their ratio. For
    // example, total 2,500,000 and sent 1,000,000 become 2500 and 1000 after three divisions.
    while (total > 9999) {
        total /= 10;
        sent /= 10;
    }
    // The flag is read and cleared together, so only the first report after setRangePending sets
    // the range.
    const bool setRange = t_rangePending;
    t_rangePending = false;
    if (t_sink)
        t_sink->uploadProgress(setRange, total, sent);
    return 0;
}

// Replaces any sink the thread had. The destructor clears the sink without restoring an outer one,
// so nested scopes leave the thread with none.
ProgressScope::ProgressScope(UploadProgressSink* sink) {
    t_sink = sink;
    t_rangePending = true;
}
ProgressScope::~ProgressScope() {
    t_sink = nullptr;
}
// Static and thread-local: it affects only uploads on the calling thread.
void ProgressScope::setRangePending() {
    t_rangePending = true;
}

// ---------------------------------------------------------------- files

void RemoveEvidenceFiles(const fs::path& folder, const std::string& serial, int videoCount, int stillCount) {
    std::error_code ec;
    // The "<=" bounds include index count, as the header explains. Each removal's error is
    // swallowed through ec.
    for (int i = 0; i <= videoCount; ++i)
        fs::remove(folder / videoName(serial, i), ec);
    for (int i = 0; i <= stillCount; ++i)
        fs::remove(folder / stillName(serial, i), ec);
    fs::remove(folder / (serial + ".dat"), ec);
}

void ClearEvidenceFolder(const fs::path& folder) {
    std::error_code ec;
    // symlink_status stops a folder that is itself a link from being entered.
    if (folder.empty() || !fs::is_directory(fs::symlink_status(folder, ec)))
        return;
    std::vector<fs::path> doomed;
    // Paths are collected first and removed afterwards, so nothing is deleted while the iterator
    // walks the folder. The walk ends at the first iteration error.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (fs::is_regular_file(st) || fs::is_symlink(st))
            doomed.push_back(it->path());
    }
    for (const fs::path& p : doomed)
        fs::remove(p, ec);
}

// Every byte other than [A-Za-z0-9_-], including '%' itself, becomes %XX in uppercase hex. So
// "a.b" becomes "a%2Eb" and "a%" becomes "a%25"; distinct IDs therefore give distinct names. A
// CP949 two-byte character becomes two escapes.
std::string safeFolderName(const std::string& userId) {
    std::string out;
    for (unsigned char c : userId) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", c);
            out += b;
        }
    }
    return out;
}

fs::path keptFolderFor(const fs::path& evidenceFolder, const std::string& userId) {
    if (evidenceFolder.empty() || userId.empty())
        return {};
    // For "/data/EvidenceFile" and ID "u1" this gives "/data/KeptEvidence/u1".
    return evidenceFolder.parent_path() / "KeptEvidence" / safeFolderName(userId);
}

std::vector<KeptRecording> findKeptRecordings(const fs::path& keptFolder) {
    std::vector<KeptRecording> found;
    std::error_code ec;
    if (keptFolder.empty() || !fs::is_directory(fs::symlink_status(keptFolder, ec)))
        return found;
    // Only real subdirectories are read; links are skipped. A folder without a readable
    // description keeps KeptRecording's defaults.
    for (fs::directory_iterator it(keptFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!fs::is_directory(it->symlink_status(ec)))
            continue;
        std::ifstream in(it->path() / kInfoFile);
        KeptRecording k;
        k.folder = it->path();
        std::string line;
        while (std::getline(in, line)) {
            const auto eq = line.find('=');
            // Lines without '=' and unknown keys are ignored. Only the first character of type
            // counts.
            if (eq == std::string::npos)
                continue;
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key == "serial")
                k.serial = value;
            else if (key == "type" && !value.empty())
                k.evidenceType = value[0];
            else if (key == "video")
                k.videoCount = std::clamp(net::toInt(value), 0, 100000);
            else if (key == "still")
                k.stillCount = std::clamp(net::toInt(value), 0, 100000);
            else if (key == "time")
                k.keptAt = std::atoll(value.c_str());
        }
        // A folder we did not write (or a damaged one) is not ours to send.
        if (!recordingNamesFit(k.folder, k.serial) || (k.evidenceType != 'S' && k.evidenceType != 'B'))
            continue;
        found.push_back(std::move(k));
    }
    // Sorted by keptAt, oldest first. A description without a time line sorts at 0, and std::sort
    // leaves equal times in no set order.
    std::sort(found.begin(), found.end(),
              [](const KeptRecording& a, const KeptRecording& b) { return a.keptAt < b.keptAt; });
    return found;
}

// ---------------------------------------------------------------- the job

SealOutcome runSealJob(const SealRequest& r, UploadProgressSink* progress) {
    SealOutcome out;
    KeptReports reports(out.reports);
    // Taken once, so the seal time, the kept folder's name and its description all use the same
    // value.
    const long long now = r.now ? r.now : static_cast<long long>(std::time(nullptr));
    const fs::path datPath = r.workFolder / (r.serial + ".dat");
    std::error_code ec;
    // Only a redelivery whose .dat file exists skips sealing. A fresh recording is always sealed
    // anew.
    bool sealed = fs::exists(datPath, ec) && r.redelivery;

    // Every exit runs through here. For a fresh recording, a failure first keeps the recording
    // (the .dat if sealed, else the raw files); then all its files are removed from the work
    // folder. Keeping must come first, or the files would be gone. A delivered redelivery removes
    // its whole kept folder. A failed redelivery stays where it is and is named in out.kept.
    auto finish = [&](int result) {
        out.result = result;
        if (!r.redelivery) {
            if (result != 0)
                out.kept = keepRecording(r, sealed, now);
            // Whatever happened, the evidence folder holds nothing of it now.
            RemoveEvidenceFiles(r.workFolder, r.serial, r.videoCount, r.stillCount);
        } else if (result == 0) {
            fs::remove_all(r.workFolder, ec);
        } else {
            out.kept = r.workFolder;
            if (sealed) // the evidence file stands for the recorded files now
                for (const auto& entry : sealList(r.workFolder, r.serial, r.videoCount, r.stillCount))
                    fs::remove(entry.second, ec);
        }
        return out;
    };

    // 1. Seal, unless a kept recording was sealed before.
    if (!sealed) {
        // Zeroing clears every field and text buffer not set below.
        EvidenceRecord record;
        std::memset(&record, 0, sizeof record);
        record.serial = net::toInt(r.serial);
        // The user's ID goes into the buyer field for type 'B', and into the seller field for any
        // other type.
        copyField(r.evidenceType == 'B' ? record.buyerId : record.sellerId, r.userId);
        copyField(record.userId, r.userId);
        record.sealTime = static_cast<int32_t>(now);
        bool listOk = false;
        EvidenceFileNode* nodes = buildNodes(sealList(r.workFolder, r.serial, r.videoCount, r.stillCount), listOk);
        // If the node list could not be built, the library is not called, and EVI_ERR_ARGUMENT
        // stands in as the encode result.
        int rc = listOk ? TRQ_EVI_Encode_Evi(&record, nodes, r.config.tsaIp.c_str(), r.config.tsaPort, datPath.c_str())
                        : EVI_ERR_ARGUMENT;
        // Frees the list in both cases, including a partial one.
        TRQ_EVI_FreeData(nodes);
        if (rc != 0) {
            reports.SendError(kSealFailed,
                              text::format("EncodingAndSendEvidenceFile: failure in TRQ_EVI_Encode_Evi. ret=[%d]", rc));
            // A half-written .dat is removed. sealed stays false, so finish keeps the raw files
            // instead.
            fs::remove(datPath, ec);
            return finish(kSealFailed);
        }
        sealed = true;
    }

    // 2. A connection of the job's own; the remembered entry is tried first
    //    and stays as it was.
    base::Config config = r.config;
    net::Connections connections(config, r.timeouts);
    connections.evidenceIndex = r.evidenceIndex;
    net::MessageIo io(connections, reports);
    bool ackOk = false;
    // ackOk becomes true only when checkEvidenceOk returns 0; its return code is passed back as
    // the handler's result.
    io.evidenceHandlers().set(net::msg::EvidenceResult, "ResEvidence", [&](std::string_view body) {
        const int rc = checkEvidenceOk(body, reports);
        ackOk = rc == 0;
        return rc;
    });
    // Error replies are only collected here, for the main thread's error-reply handler to show.
    io.evidenceHandlers().set(net::msg::Error, "ResErrorProc", [&](std::string_view body) {
        out.errorReplies.emplace_back(body);
        return 0;
    });
    // Closes the evidence connection on every return below. finish runs inside the return
    // statement, so it runs before this destructor.
    struct Closer {
        net::Connections& c;
        ~Closer() { c.CloseServer(net::kEvidence); }
    } closer{connections};

    if (connections.ConnectWithRetry(net::kEvidence, false) != 0)
        return finish(kConnectFailed);

    // Progress reports go to this job's sink until the function returns.
    ProgressScope scope(progress);
    const std::string body =
        text::format("<OTP>%s<UserID>%s<Serial#>%s<EvidenceFile>", r.otp.c_str(), r.userId.c_str(), r.serial.c_str());
    // The tag-formatted announcement that precedes the upload. OTP and user ID stay in CP949.
    int rc = io.SendMsg(net::msg::EvidenceFile, body);
    if (rc != 0) {
        out.statuses.push_back({212, "녹화 서버 통신 이상발생(SEND)"});
        // A send failure returns SendMsg's own code as the result.
        return finish(rc);
    }
    auto receive = [&]() {
        net::RecvBuffer buffer{};
        // Reset before each receive, so only the reply to this round can confirm delivery.
        ackOk = false;
        int got = io.RecvEvidenceMsg(buffer);
        // A result equal to code::ErrorReplyShown adds no status or report, but is still returned.
        if (got != 0 && got != code::ErrorReplyShown) {
            out.statuses.push_back({213, "녹화 서버 통신 이상발생(RECV)"});
            reports.SendError(
                kRecvFailed, text::format("EncodingAndSendEvidenceFile: failure in RecvEvidenceMsg. ret=[%d],data=[%s]",
                                          got, net::receivedText(buffer).c_str()));
        }
        return got;
    };
    // The reply to the announcement must succeed before anything is uploaded; its acknowledgement
    // is not checked.
    rc = receive();
    if (rc != 0)
        return finish(rc);

    // Set before the upload so its first report sets the bar's range. Set again after it, so the
    // next upload on this thread also starts with a fresh range.
    ProgressScope::setRangePending();
    rc = TRQ_EVI_Upload_Evi(connections.evidenceSocket, datPath.c_str(), OnUploadProgress);
    ProgressScope::setRangePending();
    if (rc != 0) {
        reports.SendError(kUploadFailed,
                          text::format("EncodingAndSendEvidenceFile: failure in TRQ_EVI_Upload_Evi. ret=[%d]", rc));
        return finish(kUploadFailed);
    }

    // 3. Only the server's "<EvidenceOK>" after the upload delivers it.
    connections.restartDeadline(connections.evidenceSocket);
    rc = receive();
    if (rc != 0)
        return finish(rc);
    // A receive can succeed with some other handled message; only the EvidenceResult handler's OK
    // counts as delivery.
    if (!ackOk)
        return finish(kWrongAck);
    return finish(0);
}

} // namespace brimlo::recording
