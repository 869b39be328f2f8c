/*
 * Assembles a marketplace client for tests on top of BusinessRig. It adds recording fakes for
 * message boxes, usage and the message seam, a GameLists over a temporary data folder, a picture
 * cache folder and a settable clock. Members are initialised in declaration order. data, boxes and
 * usage must stay above lists, and lists, cache, seam and clock must stay above client, which
 * takes them all.
 */
#pragma once

#include "core/business/business_fixture.h"
#include "market/market_client.h"
#include "market_fakes.h"
#include "support/temp_dir.h"

#include <ctime>
#include <string>
#include <vector>

namespace brimlo::test {

// Records what the event reply announces and keeps.
class FakeMessageSeam : public base::MessageSeam {
public:
    // Each call is kept in order with its kind and CP949 text, so tests can check both sequence
    // and content.
    void AnnounceArrival(const std::string& cp949Text, int kind) override { announced.push_back({kind, cp949Text}); }
    void storeMessage(int code, const std::string& date14, const std::string& cp949Text) override {
        stored.push_back({code, date14, cp949Text});
    }
    struct Announced {
        int kind;
        std::string text;
    };
    struct Stored {
        int code;
        std::string date, text;
    };
    std::vector<Announced> announced;
    std::vector<Stored> stored;
};

// Local time from its parts.
inline std::time_t localTime(int y, int mo, int d, int h, int mi, int s) {
    // tm_year counts from 1900 and tm_mon from 0, so 2024-05 becomes 124 and 4. tm_isdst = -1 lets
    // mktime decide whether daylight saving applies.
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// The marketplace client on the real Business exchange, talking to the
// byte-scripted fake server; lists and pictures in temporary folders.
struct MarketRig : BusinessRig {
    TempDir data;
    TempDir cache;
    FakeMarketMessages boxes;
    FakeUsage usage;
    FakeMessageSeam seam;
    // No program path is given, so the lists read only the data folder.
    market::GameLists lists{data.path(), {}, boxes, usage};
    // The client's clock lambda returns this field on each call, so a test moves time by assigning
    // to clock.
    std::time_t clock = localTime(2024, 5, 20, 11, 0, 0);
    market::MarketClient client{market::MarketClientDeps{exchange, io, connections, errors, status, seam,
                                                         [] {
                                                             // Every request the client builds carries these
                                                             // fixed member ids.
                                                             return market::MemberIds{"A1B2C3D4", "kim"};
                                                         },
                                                         lists, cache.path() / "Images", [this] { return clock; }}};
};

} // namespace brimlo::test
