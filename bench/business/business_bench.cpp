// One Business exchange over loopback (fail-over connect, send, receive,
// dispatch, close) against a bare connect, send, receive and close of the
// same bytes with the same server. Prints the ratio; the goal is 1.25 at
// most. Not a test: nothing fails on a figure.
#include "business/business_exchange.h"
#include "business/business_ok.h"
#include "net/connections.h"
#include "net/message_io.h"
#include "net/socket.h"
#include "ui/status_line.h"

#include "support/times_reporter.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

using namespace brimlo;

namespace {

const std::string kBody = "<OTP>A1B2C3D4<UserID>demo<Serial#>20001";
// A result that neither shows a status nor runs a cycle: the exchange alone.
const std::string kReply = net::buildFrame(0x99, "<BusinessCode>8<Serial#>20001");

// Answers every connection the same way: reads the request frame, writes the
// reply, waits for the client's close.
class Server {
public:
    // Binds to port 0 so the kernel picks a free loopback port, and getsockname reads that port
    // back into m_port; the serving thread starts last, once the socket is listening.
    Server() {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(m_listen, 64);
        socklen_t len = sizeof sa;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&sa), &len);
        m_port = ntohs(sa.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    // m_stop is set before the listener is shut down, so when the blocked accept returns with an
    // error the loop sees the flag and ends, and join can return.
    ~Server() {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    void run() {
        char buf[4096];
        while (!m_stop) {
            int c = ::accept(m_listen, nullptr, nullptr);
            if (c < 0)
                continue;
            int one = 1;
            ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // Serves one connection at a time. The header is 5 bytes, and bytes 3 and 4 hold the
            // total frame length, high byte first.
            if (net::ReceiveExact(c, buf, 5) == 5) {
                // The rest is the length less the 5 header bytes: for 0x00 0x2C it is 44 - 5 = 39.
                // The reply goes out only when the rest is between 1 and 4096 and arrives whole.
                const int rest = static_cast<unsigned char>(buf[3]) * 256 + static_cast<unsigned char>(buf[4]) - 5;
                if (rest > 0 && rest <= 4096 && net::ReceiveExact(c, buf, static_cast<std::size_t>(rest)) == rest)
                    net::SendAll(c, kReply.data(), kReply.size());
                // Drains until the client closes, so each exchange ends with the client's close
                // rather than the server's.
                while (::recv(c, buf, sizeof buf, 0) > 0) {
                }
            }
            ::close(c);
        }
    }
    int m_listen = -1;
    int m_port = 0;
    // The destructor writes it on the main thread and the serving thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Every port is a no-op, so the exchange runs with no sound, label, timer or error output;
// clientSize reports 0 x 0.
struct Quiet : net::ErrorSink, base::TimerPort, ui::StatusLabelPort, ui::SoundPort {
    int SendError(int) override { return 0; }
    int SendError(int, std::string_view) override { return 0; }
    void setTimer(int, int) override {}
    void killTimer(int) override {}
    void setTextColor(ui::Rgb) override {}
    void setText(const std::string&) override {}
    void setWhiteBackground() override {}
    void placeLabel(int, int, int, int) override {}
    void clientSize(int& w, int& h) override { w = h = 0; }
    int play(const std::string&) override { return 0; }
};

// Built on first use and shared by both benchmarks; its destructor runs at program exit.
Server& server() {
    static Server s;
    return s;
}

void BM_BusinessExchange(benchmark::State& state) {
    base::Config config;
    // A single agent address, so the fail-over connect has only this loopback server to try.
    config.agent.entries[0] = "127.0.0.1";
    config.agent.count = 1;
    config.agentPort = server().port();
    config.connectCount = 5;
    Quiet quiet;
    base::ExchangeGate gate;
    net::Connections connections(config);
    net::MessageIo io(connections, quiet);
    ui::StatusLine status(config, "/nonexistent/", quiet, quiet, quiet);
    business::registerBusinessHandlers(io, quiet, status);
    business::BusinessExchange exchange(connections, io, quiet, status, &gate);
    business::BusinessRequest request;
    request.type = net::msg::Decision;
    request.body = kBody;
    request.operation = "OnMenuDecision";
    request.reportCode = 2189;
    // A nonzero rc marks the run as skipped, and the range loop then stops at its next check.
    for (auto _ : state) {
        int rc = exchange.exchange(request);
        if (rc != 0)
            state.SkipWithError("exchange failed");
        benchmark::DoNotOptimize(rc);
    }
}
BENCHMARK(BM_BusinessExchange)->UseRealTime();

// Does the same wire work by hand, with a fresh connection for each iteration as the exchange has.
// The server's fixed reply is read in full before the close lets the server's drain loop end.
void BM_BareExchange(benchmark::State& state) {
    const std::string request = net::buildFrame(net::msg::Decision, kBody);
    char buf[4096];
    for (auto _ : state) {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(server().port()));
        ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
        if (::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
            state.SkipWithError("connect failed");
        ::send(s, request.data(), request.size(), 0);
        const int n = net::ReceiveExact(s, buf, kReply.size());
        benchmark::DoNotOptimize(n);
        ::close(s);
    }
}
BENCHMARK(BM_BareExchange)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    // Both entries exist only when the filter ran both benchmarks. The ratio is business time over
    // bare time, so 130 us against 110 us prints 1.18, within the goal.
    if (t.count("BM_BusinessExchange/real_time") && t.count("BM_BareExchange/real_time"))
        std::printf("business exchange / bare exchange: %.2f (goal <= 1.25)\n",
                    t["BM_BusinessExchange/real_time"] / t["BM_BareExchange/real_time"]);
    benchmark::Shutdown();
    return 0;
}
