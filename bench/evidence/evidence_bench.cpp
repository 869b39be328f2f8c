// Measures sealing and upload for run_bench.sh; prints figures, never judges them.
//   evidence_bench seal <tsa-port> <out.dat> <file>...   seals the files (all as videos)
//   evidence_bench upload <evidence.dat>                  upload vs a plain socket copy over loopback
#include <evidence/evidence.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Wall seconds from since until now, on the monotonic clock.
double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// argv holds seal, the port, the output path and then the files. Fewer than five entries returns 2
// with no message. Only the encode call is timed.
int seal(int argc, char** argv) {
    if (argc < 5)
        return 2;
    EvidenceRecord record{};
    record.serial = 1;
    std::snprintf(record.sellerId, sizeof record.sellerId, "bench");
    std::snprintf(record.userId, sizeof record.userId, "bench");
    EvidenceFileNode* head = nullptr;
    // tail points at the link to fill next, so nodes append in argument order with no special case
    // for the first. calloc leaves each next null, which ends the list.
    EvidenceFileNode** tail = &head;
    for (int i = 4; i < argc; ++i) {
        auto* node = static_cast<EvidenceFileNode*>(QSF_calloc(1, sizeof(EvidenceFileNode)));
        node->kind = EVI_KIND_VIDEO;
        std::snprintf(node->path, sizeof node->path, "%s", argv[i]);
        *tail = node;
        tail = &node->next;
    }
    auto start = Clock::now();
    int rc = TRQ_EVI_Encode_Evi(&record, head, "127.0.0.1", std::atoi(argv[2]), argv[3]);
    double s = seconds(start);
    TRQ_EVI_FreeData(head);
    std::printf("seal_seconds %.6f\nseal_result %d\n", s, rc);
    return rc == 0 ? 0 : 1;
}

// Port 0 on the loopback address lets the kernel pick a port. connect completes against the
// backlog before accept runs, so no second thread is needed. Returns {client, server} and closes
// the listener.
std::pair<int, int> loopbackPair() {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int server = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    return {client, server};
}

// Runs send(fd) against a receiver that reads and discards everything; returns seconds.
template <typename Send> double timedTransfer(Send send) {
    auto [client, server] = loopbackPair();
    // Reads until recv returns 0 after the peer's shutdown, or returns an error.
    std::thread sink([fd = server] {
        std::vector<char> buf(1 << 16);
        while (::recv(fd, buf.data(), buf.size(), 0) > 0) {
        }
    });
    auto start = Clock::now();
    bool ok = send(client);
    ::shutdown(client, SHUT_WR);
    sink.join();
    double s = seconds(start);
    ::close(client);
    ::close(server);
    return ok ? s : -1;
}

int noProgress(int, int) {
    return 0;
}

// Takes the fastest of three rounds for each method, and any failed round returns 1. The ratio is
// plain over ours, so 0.40 s against 0.50 s prints 0.800.
int upload(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const char* path = argv[2];
    double best[2] = {1e9, 1e9};
    for (int round = 0; round < 3; ++round) {
        double plain = timedTransfer([&](int fd) {
            int in = ::open(path, O_RDONLY);
            std::vector<char> buf(1 << 16);
            ssize_t n;
            bool ok = in >= 0;
            while (ok && (n = ::read(in, buf.data(), buf.size())) > 0)
                for (ssize_t done = 0; ok && done < n;) {
                    ssize_t put = ::send(fd, buf.data() + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
                    ok = put > 0;
                    done += put;
                }
            ::close(in);
            return ok;
        });
        // noProgress is passed as the upload's progress callback.
        double ours = timedTransfer([&](int fd) { return TRQ_EVI_Upload_Evi(fd, path, noProgress) == 0; });
        if (plain < 0 || ours < 0)
            return 1;
        best[0] = std::min(best[0], plain);
        best[1] = std::min(best[1], ours);
    }
    std::printf("plain_copy_seconds %.6f\nupload_seconds %.6f\nupload_ratio %.3f\n", best[0], best[1],
                best[0] / best[1]);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "seal") == 0)
        return seal(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "upload") == 0)
        return upload(argc, argv);
    std::fprintf(stderr, "usage: evidence_bench seal <tsa-port> <out.dat> <file>... | upload <evidence.dat>\n");
    return 2;
}
