#pragma once

#include "base/exchange_gate.h"
#include "business/business_exchange.h"
#include "business/business_ok.h"
#include "net/connections.h"
#include "net/message_io.h"
#include "support/fake_server.h"
#include "support/fakes.h"
#include "ui/status_line.h"

#include <string>
#include <vector>

namespace brimlo::test {

// The Business exchange on its own parts, its Agent list pointing at one
// byte-scripted fake server; error replies are read by a stand-in that
// answers as the error-reply handler does (0 for a shown reply, 9001 for
// the forced logout).
struct BusinessRig {
    FakeServer server;
    base::Config config;
    RecordingErrorSink errors;
    FakeTimers timers;
    FakeLabel label;
    FakeSound sound;
    base::ExchangeGate gate;
    net::Connections connections{config, net::Timeouts{1000, 1000, 5000}};
    net::MessageIo io{connections, errors};
    ui::StatusLine status{config, "/prog/", timers, label, sound};
    business::BusinessExchange exchange{connections, io, errors, status, &gate};
    std::vector<int> attempts;
    int cycles = 0;
    int cycleResult = 0;

    BusinessRig() {
        config.agent.entries[0] = "127.0.0.1";
        config.agent.count = 1;
        config.agentPort = server.port();
        config.connectCount = 2;
        config.sound = 1;
        connections.onAttempt = [this](int kind, int index) {
            if (kind == net::kBusiness)
                attempts.push_back(index);
        };
        business::registerBusinessHandlers(io, errors, status);
        io.businessHandlers().set(0xF1, "ResErrorProc", [](std::string_view body) {
            return body.find("<Code>9001") != std::string_view::npos ? 9001 : 0;
        });
        io.setRunCycleNow([this] {
            ++cycles;
            return cycleResult;
        });
    }

    std::vector<int> reportCodes() const {
        std::vector<int> codes;
        for (const auto& r : errors.reports)
            codes.push_back(r.code);
        return codes;
    }
    std::vector<std::string> soundFiles() const {
        std::vector<std::string> files;
        for (const auto& p : sound.played)
            files.push_back(p.substr(std::string("/prog/Sound/").size()));
        return files;
    }
};

// The request of a trade action as the exchange takes it.
inline business::BusinessRequest decisionRequest() {
    business::BusinessRequest r;
    r.type = 0x91;
    r.body = "<OTP>A1B2C3D4<UserID>kim<Serial#>77";
    r.operation = "OnMenuDecision";
    r.reportCode = 2189;
    r.sendFailed = business::commErrorNotice();
    return r;
}

} // namespace brimlo::test
