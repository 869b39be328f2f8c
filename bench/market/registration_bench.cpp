// A registration with three pictures of nearly 1 MiB over loopback, as the
// register button sends it (`BusinessSendAutoRegData`: pictures checked and
// read from their files, the request, the attachment block, the reply),
// against a plain socket copy of the same bytes from memory, in the same
// run. The registration goes once to the copy's own reader (which counts the
// bytes and answers), so the client's part is compared alone (goal: 0.8 of
// the copy's throughput at least), and once to the simulator, which also
// checks and keeps the pictures. Prints both ratios. Not a test: nothing
// fails on a figure.
#include "business/business_exchange.h"
#include "business/business_ok.h"
#include "market/registration_form.h"
#include "market/registration_sender.h"
#include "net/connections.h"
#include "net/message_io.h"
#include "net/socket.h"
#include "ui/status_line.h"

#include "simulator.h"

#include "support/times_reporter.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace brimlo;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPictureBytes = 1048575 - 1000; // nearly 1 MiB, below the limit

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

// Three pictures in a private folder, removed at exit.
struct Pictures {
    Pictures() {
        char pattern[] = "/tmp/brimlo-reg-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
        for (int i = 0; i < 3; ++i) {
            std::string bytes = i == 1 ? std::string("\xFF\xD8\xFF\xE0") : std::string("GIF89a");
            for (std::size_t k = bytes.size(); k < kPictureBytes; ++k)
                bytes += static_cast<char>((k * 131 + static_cast<std::size_t>(i)) % 251);
            paths[static_cast<std::size_t>(i)] = (dir / (i == 1 ? "p2.jpg" : "p" + std::to_string(i + 1) + ".gif"));
            std::ofstream(paths[static_cast<std::size_t>(i)], std::ios::binary) << bytes;
        }
    }
    ~Pictures() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    std::array<std::string, 3> paths;
};

Pictures& pictures() {
    static Pictures p;
    return p;
}

// The simulator with one member who may book nothing: each registration
// adds a listing with its pictures, so the runs are counted below.
sim::Simulator& simulator() {
    static std::unique_ptr<sim::Simulator> s = [] {
        std::string error;
        auto scenario =
            sim::parseScenario(R"({"members": [{"id": "bench", "password": "pw", "name": "벤치"}]})", &error);
        if (!scenario) {
            std::fprintf(stderr, "scenario: %s\n", error.c_str());
            std::exit(1);
        }
        sim::SimOptions o;
        o.agentPort = 0;
        o.evidencePort = o.tsaPort = o.httpPort = -1;
        o.dataDir = (pictures().dir / "sim").string();
        auto started = sim::Simulator::start(std::move(*scenario), o, &error);
        if (!started) {
            std::fprintf(stderr, "simulator: %s\n", error.c_str());
            std::exit(1);
        }
        return started;
    }();
    return *s;
}

std::string registrationRequest() {
    const std::vector<std::string> reply =
        simulator().market().answer(0, net::msg::Login, "<UserID>bench<Pwd>pw<Version>0201");
    const std::size_t at = reply.empty() ? std::string::npos : reply[0].find("<OTP>");
    market::MemberValues member{at == std::string::npos ? "" : reply[0].substr(at + 5, 8), "bench", ""};
    market::ItemValues item;
    item.game = "리니지";
    item.server = "바츠";
    item.title = "집행검 팝니다";
    item.price = "25000";
    item.description = "사진 세 장";
    item.images = pictures().paths;
    return market::registrationBody(member, item, nullptr);
}

// What the registration puts on the wire, for the plain copy.
std::string wireBytes(const std::string& body) {
    std::string bytes = net::buildFrame(net::msg::AutoReg, body) + market::attachmentHeader(pictures().paths);
    for (const std::string& p : pictures().paths) {
        std::ifstream in(p, std::ios::binary);
        bytes += market::pictureChunks(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    return bytes;
}

// Reads a known number of bytes per connection, answers with the
// registration's reply, waits for the close.
class CopyReader {
public:
    explicit CopyReader(std::size_t expect) : m_expect(expect) {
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
    ~CopyReader() {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    void run() {
        const std::string reply = net::buildFrame(net::msg::BusinessOk, "<BusinessCode>7<Serial#>1");
        std::string buf(1 << 16, '\0');
        while (!m_stop) {
            int c = ::accept(m_listen, nullptr, nullptr);
            if (c < 0)
                continue;
            int one = 1;
            ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::size_t got = 0;
            while (got < m_expect) {
                const ssize_t r = ::recv(c, buf.data(), std::min(buf.size(), m_expect - got), 0);
                if (r <= 0)
                    break;
                got += static_cast<std::size_t>(r);
            }
            if (got == m_expect)
                net::SendAll(c, reply.data(), reply.size());
            while (::recv(c, buf.data(), buf.size(), 0) > 0) {
            }
            ::close(c);
        }
    }
    std::size_t m_expect;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

CopyReader& reader() {
    static CopyReader r(wireBytes(registrationRequest()).size());
    return r;
}

// The register button's sending to a server on this port.
void registerTo(benchmark::State& state, int port) {
    base::Config config;
    config.agent.entries[0] = "127.0.0.1";
    config.agent.count = 1;
    config.agentPort = port;
    config.connectCount = 1;
    Quiet quiet;
    net::Connections connections(config, net::Timeouts{5000, 5000, 10000});
    net::MessageIo io(connections, quiet);
    ui::StatusLine status(config, "/nonexistent/", quiet, quiet, quiet);
    business::registerBusinessHandlers(io, quiet, status);
    business::BusinessExchange exchange(connections, io, quiet, status, nullptr);
    const std::string body = registrationRequest();
    const auto& p = pictures().paths;
    for (auto _ : state) {
        const int rc = market::BusinessSendAutoRegData(exchange, body, p[0], p[1], p[2]);
        if (rc != 0) {
            state.SkipWithError("the registration failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(wireBytes(body).size()));
}

// The client's part alone: the same reader as the plain copy's.
void BM_RegistrationToReader(benchmark::State& state) {
    registerTo(state, reader().port());
}
BENCHMARK(BM_RegistrationToReader)->UseRealTime()->Iterations(200);

// End to end: the simulator also checks the request and the pictures and
// keeps them (fresh memory for every run, so a fixed count).
void BM_RegistrationToSimulator(benchmark::State& state) {
    registerTo(state, simulator().agentPort());
}
BENCHMARK(BM_RegistrationToSimulator)->UseRealTime()->Iterations(40);

void BM_PlainCopy(benchmark::State& state) {
    const std::string bytes = wireBytes(registrationRequest());
    std::string reply(64, '\0');
    for (auto _ : state) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(reader().port()));
        ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
        if (::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            net::SendAll(s, bytes.data(), bytes.size()) != static_cast<int>(bytes.size()) ||
            ::recv(s, reply.data(), reply.size(), 0) <= 0) {
            state.SkipWithError("the copy failed");
            ::close(s);
            break;
        }
        ::close(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_PlainCopy)->UseRealTime()->Iterations(200);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    const std::string copy = "BM_PlainCopy/iterations:200/real_time";
    const std::pair<const char*, const char*> runs[] = {
        {"BM_RegistrationToReader/iterations:200/real_time", "to a reader of the bytes (goal >= 0.8)"},
        {"BM_RegistrationToSimulator/iterations:40/real_time", "to the simulator, which checks and keeps them"},
    };
    for (const auto& [name, what] : runs)
        if (t.count(name) && t.count(copy) && t[name] > 0)
            std::printf("registration of three %zu-byte pictures %s: %.2f of a plain copy's throughput\n",
                        kPictureBytes, what, t[copy] / t[name]);
    benchmark::Shutdown();
    return 0;
}
