#pragma once

#include "net/error_sink.h"
#include "net/tag_value_reader.h"

#include <cstddef>
#include <string_view>
#include <vector>

// The tag layouts of the marketplace replies, one object each: the handlers
// read by them and the tests, fuzzers and benchmarks use them as they are.
namespace brimlo::market {

// A record of fixed tags followed by up to maxGroups repeats of a group of
// tags. The record may end right after its fixed tags, or after any whole
// group: when no more than tailAfterFixed bytes follow the last fixed tag
// (tailAfterGroup bytes after a group's last tag), those bytes are that
// tag's value and the record is complete.
struct RecordLayout {
    std::string_view handler;
    std::vector<std::string_view> fixed;
    std::vector<std::string_view> group;
    int maxGroups = 0;
    int firstTagCode = 0;
    // The tag the wrong-first-tag text names (not always the first tag).
    std::string_view firstTagText;
    std::size_t tailAfterFixed = 0;
    std::size_t tailAfterGroup = 0;

    int index(std::string_view tag) const; // position among the fixed tags, -1 when none
};

// Values as views into the body; valid while the body is.
struct RecordValues {
    std::vector<std::string_view> fixed;
    std::vector<std::vector<std::string_view>> groups;
    std::string_view value(int fixedIndex) const {
        return fixedIndex >= 0 && static_cast<std::size_t>(fixedIndex) < fixed.size() ? fixed[fixedIndex]
                                                                                      : std::string_view{};
    }
};

// Reads one record. Returns 0, or the code it has already reported: 2300 for
// a body over 1023 bytes, 2075 without a leading '<', the layout's first-tag
// code, 2077 for a tag beyond the last group or a record that stops anywhere
// but at one of its allowed ends.
int readRecord(const RecordLayout& layout, std::string_view body, net::ErrorSink& errors, RecordValues& out);

// Search result record (0x33): 18 fixed tags, then up to three pairs of
// ServiceType and ServiceTime.
const RecordLayout& searchRecordLayout();
// Detail record (0x35): 24 fixed tags, then up to three groups of
// ServiceType, ServiceTime, ServiceStartDate and ServiceStatus (a listing
// books up to three services, so the detail takes as many).
const RecordLayout& detailRecordLayout();

// The plain tag-value replies.
const net::TagValueLayout& favSearchLayout();   // ResFavSearchProc (0x37)
const net::TagValueLayout& serviceTimeLayout(); // ResServiceTimeProc (0x39)
const net::TagValueLayout& eventLayout();       // ResEventProc (0x02)
const net::TagValueLayout& attachInfoLayout();  // RecvAttachInfo, the attachment header

// Field indexes of the search record.
namespace search_field {
enum : int {
    SearchNo,
    Serial,
    SellerId,
    BuyerId,
    Type,
    GameName,
    ServerName,
    ItemType,
    Title,
    ImmediateType,
    Step,
    ImageCount,
    Price,
    CreateDate,
    PartitionUnit,
    UnitPrice,
    RemainUnit,
    SmallestUnit,
    Count
};
}
// Field indexes of the detail record; a group is ServiceType, ServiceTime,
// ServiceStartDate, ServiceStatus.
namespace detail_field {
enum : int {
    Serial,
    StoreNo,
    StoreUrl,
    SellerId,
    BuyerId,
    Type,
    GameName,
    ServerName,
    ItemType,
    Title,
    Content,
    ImmediateType,
    Step,
    ImageCount,
    Price,
    CreateDate,
    Confidence,
    TradeComType,
    SellGameMoney,
    PartitionUnit,
    UnitPrice,
    RemainUnit,
    SmallestUnit,
    ServerTime,
    Count
};
}

// Report codes of the marketplace replies.
namespace report {
inline constexpr int SerialFirstTag = 2052;        // <Serial#> (and the search record's first tag)
inline constexpr int EventFirstTag = 2078;         // ResEventProc
inline constexpr int ServiceTimeFirstTag = 2079;   // ResServiceTimeProc
inline constexpr int FavFirstTag = 2080;           // ResFavSearchProc
inline constexpr int EventFailed = 2210;           // BusinessSendEventProc
inline constexpr int SearchFailed = 2213;          // SendSearch
inline constexpr int SearchRecvFailed = 2214;      // BusinessSendSearch
inline constexpr int DetailRecvFailed = 2215;      // BusinessSendDetailSearch
inline constexpr int FavRecvFailed = 2216;         // BusinessSendFavSearch
inline constexpr int ServiceTimeRecvFailed = 2217; // BusinessSendServiceTime
} // namespace report

} // namespace brimlo::market
