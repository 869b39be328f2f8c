#pragma once

#include "market/game_lists.h"
#include "market/market_layouts.h"
#include "net/error_sink.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brimlo::market {

// The three search types of the search tab and their SearchType values.
enum class SearchType : char { All = '0', Selective = '1', Favourite = '2' };

// What the search tab asks for. Texts CP949.
struct SearchQuery {
    char type = 'S'; // 'S' "팝니다", 'B' "삽니다"
    SearchType searchType = SearchType::Selective;
    std::string game, server; // empty for the all search
    char itemType = 'T';      // 'T', 'I', 'A', 'M'; not sent by the all search
    int page = 1;
    std::string count = "10"; // the page size text
};

// The item type of the kind list's entry 0 to 3.
char itemTypeOfKind(int kindIndex);

// The request body (0x32). The all search sends a bare <ItemType> and
// empty names.
std::string searchBody(const SearchQuery& query);

// One listing as the search reply carries it; texts CP949.
struct SearchRecord {
    int searchNo = 0;
    int serial = 0;
    std::string sellerId, buyerId;
    char type = 0; // 'S', 'D' or 'B'
    std::string game, server;
    char itemType = 0;
    std::string title;
    char immediateType = 0;
    int step = 0;
    int imageCount = 0;
    std::string price, createDate, partitionUnit, unitPrice, remainUnit, smallestUnit;
    std::vector<std::pair<std::string, std::string>> services; // ServiceType, ServiceTime
};

// A record from the values read by searchRecordLayout().
SearchRecord searchRecordFrom(const RecordValues& values);

// What the sim answers for a page without listings: one frame whose body is
// "<Search#>0". It ends the page with nothing stored.
bool isEmptyPageMark(std::string_view body);

// The search results of one page and the paging state of the search form.
class SearchResults {
public:
    // Before each search exchange.
    void beginPage(int pageSize);
    // ResSearchProc: reads one record frame, stores it and updates the
    // flags. Returns 0 or the code it has reported.
    int ResSearchProc(std::string_view body, net::ErrorSink& errors);

    bool done() const { return m_done; }
    bool& doneFlag() { return m_done; }
    bool morePages() const { return m_more; }
    const std::vector<SearchRecord>& records() const { return m_records; }
    // The record on a grid row (0 at the top); null when out of range.
    const SearchRecord* recordAt(int row) const;

private:
    std::vector<SearchRecord> m_records;
    int m_pageSize = 10;
    bool m_more = false;
    bool m_done = false;
};

// The page links' state: page number and the two flags.
struct Paging {
    int page = 1;
    bool hasPrevious = false;
    bool hasNext = false;
    // "[다음페이지]": the page to search, or 0 when the click only repaints.
    int next();
    // "[이전페이지]": likewise.
    int previous();
    void reset() { *this = Paging{}; }
};

// Windows colour values 0x00BBGGRR.
inline constexpr std::uint32_t kLinkActive = 0xFF0000; // blue
inline constexpr std::uint32_t kLinkInactive = 0x000000;
inline constexpr std::uint32_t kRowPremium1 = 0xFCC1AF; // M1, S1
inline constexpr std::uint32_t kRowPremium2 = 0xFBDAB3; // M2, S2
inline constexpr std::uint32_t kRowTab = 0xB5FFFF;      // "1", the coloured tab
inline constexpr std::uint32_t kRowPlain = 0xFFFFFF;

// The three channels of a Windows colour value.
inline int redOf(std::uint32_t c) {
    return static_cast<int>(c & 0xFF);
}
inline int greenOf(std::uint32_t c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
inline int blueOf(std::uint32_t c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// One grid row as shown; texts UTF-8.
struct SearchRow {
    std::string number;     // "번호": "%4d", counted from the bottom
    std::string gameServer; // "게임/서버"
    std::string marks;      // "구분"
    std::string title;      // "물품내용"
    std::string price;      // "판매가격"
    std::string kind;       // "종류"
    std::string date;       // "등록일시"
    std::uint32_t background = kRowPlain;
    char icon = 0; // 'H', 'I', 'O' in the first column, or 0
    int serial = 0;
};

// Grid rows for the records, first received at the top. `today8` is the
// local date as "%04d%02d%02d"; the game lists give the unit labels.
std::vector<SearchRow> searchRows(const std::vector<SearchRecord>& records, const GameLists* lists,
                                  std::string_view today8);
SearchRow searchRow(const SearchRecord& record, int number, const GameLists* lists, std::string_view today8);

// A split sale: Type 'D', or 'S' with a partition unit.
bool isSplitSale(char type, std::string_view partitionUnit);
// A quantity of partition units in Korean units ("300만", "1,200만").
std::string koreanUnits(std::string_view quantity, std::string_view partitionUnit);
// The split-sale title "[총 %s/최소 %s]%s"; CP949 in, CP949 out.
std::string splitTitle(std::string_view remain, std::string_view smallest, std::string_view partitionUnit,
                       std::string_view title);
// "물품전체", "아이템", "계정", "게임머니" (UTF-8); empty for others.
const char* itemKindText(char itemType);
// Thousands separators for an amount text (unchanged when not a number).
std::string withCommas(std::string_view amount);

// Texts of the search tab.
inline constexpr const char* kNoFavouritesText =
    "나만의 검색 데이터가 없습니다.\r\n벨모라 홈페이지에서 나만의 검색설정을 해주세요";
inline constexpr const char* kSearchFailedText = "물품검색에 실패했습니다. 잠시후 다시 검색해 주세요";
inline constexpr const char* kDetailFailedText = "물품 상세 검색에 실패했습니다. 잠시후 다시 검색해 주세요";
// Shown over the empty grid when a page holds nothing.
inline constexpr const char* kNoListingsText = "검색된 물품이 없습니다.";

} // namespace brimlo::market
