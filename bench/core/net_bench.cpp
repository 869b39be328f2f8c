// Throughput of the tag-value reader against a memchr scan of the same bytes,
// and of framed sends and receives over loopback against raw socket copies.
// Prints the ratios; the goals are 0.25 and 0.8. Not a test: nothing fails on
// a figure.
#include "base/config.h"
#include "net/connections.h"
#include "net/message_io.h"
#include "net/tag_value_reader.h"
#include "trade/trade_records.h"

#include "support/times_reporter.h"
#include <arpa/inet.h>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace brimlo;

namespace {

// Swallows every error report and returns 0.
class NullSink : public net::ErrorSink {
public:
    int SendError(int) override { return 0; }
    int SendError(int, std::string_view) override { return 0; }
};

const std::string kTradeBody = "<Serial#>1234567<Title>[급매] 전설의 검 +12 풀옵션 팝니다<GameName>리니지<ServerName>"
                               "데포로쥬<Category>아이템<Price>1500000<SFCode>S20261212-0001<BFCode>B20261212-0009"
                               "<Name>홍길동<Phone>010-1234-5678";

// values is reused across iterations, and passing value(9) to DoNotOptimize keeps the parse's
// output live. The bytes processed make the report show a throughput.
void BM_Reader(benchmark::State& state) {
    NullSink sink;
    net::TagValues values;
    for (auto _ : state) {
        int rc = net::readTagValueBody(trade::tradeRecordLayout(), kTradeBody, sink, values);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(values.value(9));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTradeBody.size()));
}
BENCHMARK(BM_Reader);

// The floor: find every delimiter of the body with memchr, doing nothing else.
void BM_MemchrScan(benchmark::State& state) {
    // Counts each '<' and skips past the next '>'. For "<A>1<B>2" it finds '<' at 0 (found 1) and
    // '>' at 2, then '<' at 4 (found 2) and '>' at 6; there is no '<' in "2", so the scan ends
    // with found = 2.
    for (auto _ : state) {
        const char* p = kTradeBody.data();
        const char* end = p + kTradeBody.size();
        int found = 0;
        while (p < end) {
            const void* q = std::memchr(p, '<', static_cast<size_t>(end - p));
            if (!q)
                break;
            ++found;
            p = static_cast<const char*>(q) + 1;
            const void* r = std::memchr(p, '>', static_cast<size_t>(end - p));
            if (!r)
                break;
            p = static_cast<const char*>(r) + 1;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTradeBody.size()));
}
BENCHMARK(BM_MemchrScan);

// A loopback pair: a listening socket and one accepted connection.
struct Loopback {
    int client = -1, server = -1;
    // The listener takes port 0 and reads back the kernel's choice. The client's connect completes
    // in the backlog before accept runs, so one thread is enough; closing the listener afterwards
    // leaves the accepted connection open.
    Loopback() {
        int l = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
        ::bind(l, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(l, 1);
        socklen_t len = sizeof sa;
        ::getsockname(l, reinterpret_cast<sockaddr*>(&sa), &len);
        char addr[] = "127.0.0.1";
        client = net::OpenTcpConnection(addr, ntohs(sa.sin_port), net::Timeouts{});
        server = ::accept(l, nullptr, nullptr);
        int one = 1;
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::close(l);
    }
    ~Loopback() {
        ::close(client);
        ::close(server);
    }
};

const std::string kCycleBody(600, 'c');

// One request out and one reply back through the framing code.
void BM_FramedRoundTrip(benchmark::State& state) {
    // lb is declared before connections, so connections is destroyed first. agentSocket is reset
    // to -1 at the end, so connections no longer holds the descriptor that lb's destructor closes.
    Loopback lb;
    base::Config config;
    NullSink sink;
    net::Connections connections(config);
    connections.agentSocket = lb.client;
    net::MessageIo io(connections, sink);
    // Registered under the type the reply below carries. With the 600-byte body it returns 0.
    io.agentHandlers().set(0x22, "ResUserInfoProc", [](std::string_view b) { return b.empty() ? 1 : 0; });
    std::string reply = net::buildFrame(0x22, kCycleBody);
    char sink2[4096];
    net::RecvBuffer buf;
    for (auto _ : state) {
        io.SendMsg(0x21, kCycleBody);
        // The server end reads the request before it replies, so each iteration is strictly one
        // request and then one reply.
        net::ReceiveExact(lb.server, sink2, kCycleBody.size() + 10);
        net::SendAll(lb.server, reply.data(), reply.size());
        int rc = io.RecvAgentMsg(buf);
        benchmark::DoNotOptimize(rc);
    }
    connections.agentSocket = -1;
}
BENCHMARK(BM_FramedRoundTrip)->UseRealTime();

// The same bytes with plain send and recv calls.
void BM_RawRoundTrip(benchmark::State& state) {
    Loopback lb;
    std::string request = net::buildFrame(0x21, kCycleBody);
    std::string reply = net::buildFrame(0x22, kCycleBody);
    char buf[4096];
    for (auto _ : state) {
        ::send(lb.client, request.data(), request.size(), 0);
        net::ReceiveExact(lb.server, buf, request.size());
        ::send(lb.server, reply.data(), reply.size(), 0);
        net::ReceiveExact(lb.client, buf, reply.size());
    }
}
BENCHMARK(BM_RawRoundTrip)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    // Times are per iteration, so memchr time over reader time is the reader's throughput as a
    // share of the scan's. For example, 100 ns against 300 ns prints 0.33, above 0.25.
    if (t.count("BM_Reader") && t.count("BM_MemchrScan"))
        std::printf("reader throughput / memchr scan: %.2f (goal >= 0.25)\n", t["BM_MemchrScan"] / t["BM_Reader"]);
    // Raw time over framed time: 20 us against 24 us prints 0.83, above 0.8.
    if (t.count("BM_FramedRoundTrip/real_time") && t.count("BM_RawRoundTrip/real_time"))
        std::printf("framed round trips / raw round trips: %.2f (goal >= 0.8)\n",
                    t["BM_RawRoundTrip/real_time"] / t["BM_FramedRoundTrip/real_time"]);
    benchmark::Shutdown();
    return 0;
}
