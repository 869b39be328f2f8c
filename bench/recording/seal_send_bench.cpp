// Driver for bench/recording/seal_send.sh: the recording core's sealing and
// upload against a running brimlo-sim, and a plain socket copy of the same
// bytes as the anchor. Each mode prints "<name>_seconds <s>" on success.
//   seal-send <agent-port> <evidence-port> <tsa-port> <user> <password> <serial> <folder> <videos> <stills>
//   sink <port-file>           accept one connection, write what arrives to /dev/null, print its size
//   copy <port> <file>...      send the files' bytes over one connection
#include "recording/evidence_upload.h"
#include "sim_client.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Returns the wall time elapsed since t0, in seconds, from the steady clock.
double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// argv holds the agent, evidence and TSA ports in [2]..[4], then the user, password, serial,
// folder, video count and still count in [5]..[10]. It logs in with a raw frame, and any reply
// type other than 0x12 counts as a refusal.
int sealSend(char** argv) {
    const int agentPort = std::atoi(argv[2]);
    brimlo::sim::test::RawClient login(agentPort);
    if (!login.connected()) {
        std::fprintf(stderr, "no agent port %d\n", agentPort);
        return 1;
    }
    login.send(
        brimlo::sim::test::rawFrame(0x11, std::string("<UserID>") + argv[5] + "<Pwd>" + argv[6] + "<Version>0201"));
    brimlo::sim::test::Reply r = login.next();
    if (r.type != 0x12) {
        std::fprintf(stderr, "login refused: %s\n", r.body.c_str());
        return 1;
    }
    brimlo::recording::SealRequest q;
    // The OTP from the login reply is what the seal job sends in place of the password.
    q.otp = brimlo::sim::test::tagValue(r.body, "OTP");
    q.userId = argv[5];
    q.serial = argv[7];
    q.evidenceType = 'B';
    q.workFolder = argv[8];
    q.videoCount = std::atoi(argv[9]);
    q.stillCount = std::atoi(argv[10]);
    q.keptFolder = brimlo::recording::keptFolderFor(q.workFolder, q.userId);
    // The evidence server and the TSA both point at loopback on the given ports, with a single
    // connection attempt.
    q.config.evidence.entries[0] = "127.0.0.1";
    q.config.evidence.count = 1;
    q.config.evidencePort = std::atoi(argv[3]);
    q.config.connectCount = 1;
    q.config.tsaIp = "127.0.0.1";
    q.config.tsaPort = std::atoi(argv[4]);
    q.timeouts = brimlo::net::Timeouts{5000, 60000, 600000};
    // The clock covers only runSealJob. The login and request setup are left out, so the time is
    // comparable with copy's.
    auto t0 = Clock::now();
    brimlo::recording::SealOutcome o = brimlo::recording::runSealJob(q, nullptr);
    double seconds = since(t0);
    if (o.result != 0) {
        std::fprintf(stderr, "sealing and upload failed: %d\n", o.result);
        return 1;
    }
    std::printf("seal_send_seconds %.6f\n", seconds);
    return 0;
}

// The listener binds loopback with a zeroed port, so the kernel picks one. The port is written to
// the file named by argv[2] for the script to read. Only one connection is accepted.
int sink(char** argv) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return 1;
    std::ofstream(argv[2]) << ntohs(sa.sin_port) << "\n";
    int fd = ::accept(listener, nullptr, nullptr);
    // Written to a file like the simulator writes what it receives.
    int out = ::open("/dev/null", O_WRONLY);
    std::vector<char> buf(1 << 16);
    long long total = 0;
    // Reading continues until recv returns 0 or an error. A short write to /dev/null makes the
    // sink exit with 1 without printing a size.
    for (ssize_t n; (n = ::recv(fd, buf.data(), buf.size(), 0)) > 0; total += n)
        if (::write(out, buf.data(), std::size_t(n)) != n)
            return 1;
    std::printf("sink_bytes %lld\n", total);
    ::close(out);
    ::close(fd);
    ::close(listener);
    return 0;
}

// Each file is read in 64 KiB blocks, and partial sends loop until the whole block is written.
// MSG_NOSIGNAL turns a closed peer into a send error instead of SIGPIPE.
int copy(int argc, char** argv) {
    brimlo::sim::test::RawClient c(std::atoi(argv[2]));
    if (!c.connected())
        return 1;
    auto t0 = Clock::now();
    std::vector<char> buf(1 << 16);
    for (int i = 3; i < argc; ++i) {
        int in = ::open(argv[i], O_RDONLY);
        if (in < 0)
            return 1;
        for (ssize_t n; (n = ::read(in, buf.data(), buf.size())) > 0;)
            for (ssize_t at = 0; at < n;) {
                ssize_t w = ::send(c.fd(), buf.data() + at, std::size_t(n - at), MSG_NOSIGNAL);
                if (w <= 0)
                    return 1;
                at += w;
            }
        ::close(in);
    }
    c.finishSending();
    c.read(1); // the sink's end: everything was taken
    // The printed time starts after the connection is made and ends once the sink has taken
    // everything.
    std::printf("copy_seconds %.6f\n", since(t0));
    return 0;
}

} // namespace

// The mode is chosen by its word and an exact argument count: seal-send needs all nine values and
// sink one file name. copy needs a port and at least one file. Anything else prints the usage and
// exits with 2.
int main(int argc, char** argv) {
    if (argc == 11 && std::strcmp(argv[1], "seal-send") == 0)
        return sealSend(argv);
    if (argc == 3 && std::strcmp(argv[1], "sink") == 0)
        return sink(argv);
    if (argc >= 4 && std::strcmp(argv[1], "copy") == 0)
        return copy(argc, argv);
    std::fprintf(stderr, "usage: recording_seal_send_bench seal-send <agent-port> <evidence-port> <tsa-port> <user> "
                         "<password> <serial> <folder> <videos> <stills> | sink <port-file> | copy <port> <file>...\n");
    return 2;
}
