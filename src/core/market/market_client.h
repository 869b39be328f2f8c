#pragma once

#include "base/seams.h"
#include "business/business_exchange.h"
#include "market/detail.h"
#include "market/game_lists.h"
#include "market/search.h"
#include "messages/message_ports.h"
#include "net/connections.h"
#include "net/error_sink.h"
#include "net/message_io.h"
#include "ui/status_line.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlo::market {

// The member of the current login, CP949.
struct MemberIds {
    std::string otp;
    std::string userId;
};

// One saved search of the member ("나만의검색"); texts CP949.
struct Favourite {
    std::string favNo;
    char type = 'S';
    char itemType = 'T';
    std::string searchTerm, game, server;
    // The list line "%s/%s" (UTF-8).
    std::string caption() const;
    // The search it stands for.
    SearchQuery query(int page, const std::string& count) const;
};

struct MarketClientDeps {
    business::BusinessExchange& business;
    net::MessageIo& io;
    net::Connections& connections; // the detail's pictures are read on its socket
    net::ErrorSink& errors;
    ui::StatusLine& status;
    // The event result is announced and kept like a server message.
    base::MessageSeam& messages;
    std::function<MemberIds()> member;
    GameLists& lists;
    // Where a detail's pictures go (defaultImageFolder() in the program).
    std::filesystem::path imageFolder;
    // Local time; the detail's remaining service times and today's date.
    std::function<std::time_t()> now = [] { return std::time(nullptr); };
};

// The marketplace's Business exchanges: search and paging, the detail with
// its pictures, the favourite list, the service waiting time and the bonus
// event. It puts its reply handlers into the Business dispatch while it
// lives. Every call blocks for its exchange and returns 0 or the code the
// exchange ended with (already reported and told on the status line).
//
// The GUI's search tab: build a SearchQuery from the form and call
// startSearch(); the links call nextPage()/previousPage(); afterwards show
// rows() and paging() (link colours by linkColour()); a page that came back
// empty (0 and no rows) shows kNoListingsText over the grid. A double-click or
// "상세보기(&D)" calls openDetail(row); on 0 the dialog shows detailView()
// and detailPictures(). Showing the tab calls BusinessSendFavSearch().
class MarketClient : public messages::EventRequestSeam {
public:
    explicit MarketClient(MarketClientDeps deps);
    ~MarketClient() override;
    MarketClient(const MarketClient&) = delete;
    MarketClient& operator=(const MarketClient&) = delete;

    // ---- Search ----
    // The search button: page 1 after resetting the paging state.
    int startSearch(const SearchQuery& query);
    // The links; 0 without a search when the click only repaints.
    int nextPage();
    int previousPage();
    // Searches `page` of the last query: BusinessSendSearch, and on failure
    // the report 2213 and the status 311.
    int SendSearch(int page);
    // One exchange with the body given: empties the results first and
    // copies the more-pages flag into the paging state afterwards.
    int BusinessSendSearch(const std::string& body, int pageSize);

    const SearchResults& results() const { return m_results; }
    const Paging& paging() const { return m_paging; }
    const SearchQuery& lastQuery() const { return m_query; }
    std::vector<SearchRow> rows() const;
    static std::uint32_t linkColour(bool active) { return active ? kLinkActive : kLinkInactive; }

    // ---- Detail ----
    // The record on grid row `row`: BusinessSendDetailSearch, and on failure
    // the status 312.
    int openDetail(int row);
    int BusinessSendDetailSearch(int serial);
    const DetailRecord& detail() const { return m_detail; }
    const DetailPictures& detailPictures() const { return m_pictures; }
    DetailView detailView() const;

    // ---- Favourites ----
    int BusinessSendFavSearch();
    const std::vector<Favourite>& favourites() const { return m_favourites; }
    // Raised by a successful favourite request; the tab rebuilds its list
    // (selecting the first line) and lowers it.
    bool favouritesChanged() const { return m_favChanged; }
    void favouritesShown() { m_favChanged = false; }

    // ---- Service time (the registration form) ----
    // On success the caption "최장 %s 분후" (UTF-8); on failure it stays.
    int BusinessSendServiceTime(std::string_view serviceType, std::string_view game, std::string_view server);
    const std::string& serviceTimeCaption() const { return m_serviceCaption; }
    const std::string& serviceTimeMinutes() const { return m_serviceTime; }

    // ---- Event (a click on a pop-up of picture 303) ----
    int BusinessSendEventProc() override;

    // The reply handlers; public for the fuzzers and benchmarks.
    int ResSearchProc(std::string_view body) { return m_results.ResSearchProc(body, m_d.errors); }
    int ResFavSearchProc(std::string_view body);
    int ResServiceTimeProc(std::string_view body);
    int ResEventProc(std::string_view body);

    // Logout: results, favourites, detail and paging are forgotten.
    void clearPerLoginData();

    // The local date as "%04d%02d%02d".
    std::string today8() const;

private:
    void registerHandlers();

    MarketClientDeps m_d;
    SearchQuery m_query;
    SearchResults m_results;
    Paging m_paging;
    DetailRecord m_detail;
    DetailPictures m_pictures;
    std::vector<Favourite> m_favourites;
    bool m_favDone = false;
    bool m_favChanged = false;
    std::string m_serviceType, m_serviceGame, m_serviceServer, m_serviceTime, m_serviceCaption;
};

// The bonus event's texts (UTF-8) for the reply's two counts.
std::string eventText(int eventCount, int totalCount);

// Status texts of the favourite and service-time requests.
inline constexpr const char* kFavFailedText = "나만의 검색 데이타 요청이 실패 했습니다.";
inline constexpr const char* kServiceTimeFailedText = "부가서비스 대기시간 검색에 실패했습니다.";

} // namespace brimlo::market
