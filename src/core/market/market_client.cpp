/*
 * Drives the marketplace's Business exchanges for one login: each Business* method builds a tagged
 * request body, hands it to the shared exchange and blocks, while the Res*Proc handlers that the
 * constructor puts into the dispatch table fill the members that are read afterwards. Search keeps
 * the last query and the paging state, so the page links resend it with only the page changed. The
 * detail request first drops the previous item, then reads its pictures on the same socket after
 * the reply. Favourites and the service time reset their own state before asking, and
 * clearPerLoginData forgets all of it at logout.
 */
#include "market/market_client.h"

#include "base/codes.h"
#include "net/socket.h"
#include "text/cp949.h"

#include <algorithm>

namespace brimlo::market {

// The stored names are CP949; the joined "game/server" line is converted once, so the list shows
// UTF-8.
std::string Favourite::caption() const {
    return text::fromCp949(game + "/" + server);
}

// The saved type, game, server and item type become a favourite-type search; the page and the
// page-size text come from the caller, so a favourite is paged like any other search.
SearchQuery Favourite::query(int page, const std::string& count) const {
    SearchQuery q;
    q.type = type;
    q.searchType = SearchType::Favourite;
    q.game = game;
    q.server = server;
    q.itemType = itemType;
    q.page = page;
    q.count = count;
    return q;
}

// The checks run in order, so a total of 100 or more wins even when the day's count is also over
// 4. Below both limits the points are the count times 100: 3 events read 300 and none reads 0.
std::string eventText(int eventCount, int totalCount) {
    if (totalCount >= 100)
        return "회원님께서는 깜짝보너스 rezi 10,000점을 모두 적립하셨습니다^^";
    if (eventCount > 4)
        return "회원님께서는 오늘 깜짝보너스rezi 500점을 모두 적립하셨습니다^^";
    // The points themselves: "%d00" would read "000" for none.
    return text::format("회원님께서는 오늘 깜짝보너스rezi %d점을 적립하셨습니다^^", eventCount * 100);
}

// The handlers are registered while the object is built, so replies reach this instance from the
// first exchange on.
MarketClient::MarketClient(MarketClientDeps deps) : m_d(std::move(deps)) {
    registerHandlers();
}

// The handlers capture this, so each of the five message types is cleared here; otherwise a later
// reply would call into a destroyed object.
MarketClient::~MarketClient() {
    auto& table = m_d.io.businessHandlers();
    for (int type : {net::msg::SearchResult, net::msg::DetailResult, net::msg::FavResult, net::msg::ServiceTimeResult,
                     net::msg::EventList})
        table.clear(type);
}

void MarketClient::registerHandlers() {
    auto& table = m_d.io.businessHandlers();
    table.set(net::msg::SearchResult, "ResSearchProc", [this](std::string_view b) { return ResSearchProc(b); });
    table.set(net::msg::DetailResult, "ResDetailSearchProc",
              [this](std::string_view b) { return ResDetailSearchProc(b, m_d.errors, m_detail); });
    table.set(net::msg::FavResult, "ResFavSearchProc", [this](std::string_view b) { return ResFavSearchProc(b); });
    table.set(net::msg::ServiceTimeResult, "ResServiceTimeProc",
              [this](std::string_view b) { return ResServiceTimeProc(b); });
    table.set(net::msg::EventList, "ResEventProc", [this](std::string_view b) { return ResEventProc(b); });
}

// tm_year counts from 1900 and tm_mon from 0, hence the two corrections; localtime_r fills the
// local tm rather than a shared static one.
std::string MarketClient::today8() const {
    const std::time_t t = m_d.now();
    std::tm tm{};
    localtime_r(&t, &tm);
    return text::format("%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// ---- Search ----

int MarketClient::startSearch(const SearchQuery& query) {
    // The query is kept so the page links can resend it; the reset drops the previous search's
    // paging state.
    m_query = query;
    m_paging.reset();
    return SendSearch(1);
}

// Paging::next() gives 0 when there is no page to go to; then nothing is sent and 0 tells the
// caller to repaint only.
int MarketClient::nextPage() {
    const int page = m_paging.next();
    return page == 0 ? 0 : SendSearch(page);
}

// Same rule as nextPage(): a page of 0 means nothing is sent.
int MarketClient::previousPage() {
    const int page = m_paging.previous();
    return page == 0 ? 0 : SendSearch(page);
}

// The page goes into both the query and the paging state before sending, so the body and the links
// agree. The count text doubles as the page size.
int MarketClient::SendSearch(int page) {
    m_query.page = page;
    m_paging.page = page;
    const int rc = BusinessSendSearch(searchBody(m_query), net::toInt(m_query.count));
    if (rc != 0) {
        // An error reply the exchange already showed is not reported again; the status line is
        // told either way.
        if (!business::errorReplyShown(rc))
            m_d.errors.SendError(report::SearchFailed,
                                 text::format("SendSearch: failure in BusinessSendSearch. ret=[%d], msg=[%s]", rc,
                                              m_d.business.lastReceived().c_str()));
        m_d.status.ShowStatus(6, 311, kSearchFailedText);
    }
    return rc;
}

int MarketClient::BusinessSendSearch(const std::string& body, int pageSize) {
    // A page size of 0 or below falls back to 10 rows, the size clearPerLoginData also starts
    // with.
    m_results.beginPage(pageSize > 0 ? pageSize : 10);
    business::BusinessRequest r;
    r.type = net::msg::Search;
    r.body = body;
    r.operation = "BusinessSendSearch()";
    r.reportCode = report::SearchRecvFailed;
    r.noServer.reset();
    // The exchange ends on the results' own done flag rather than on a flag of this class.
    r.done = &m_results.doneFlag();
    const int rc = m_d.business.exchange(r);
    // Copied whether or not the exchange succeeded, so a failed page leaves whatever the partial
    // results say.
    m_paging.hasNext = m_results.morePages();
    return rc;
}

std::vector<SearchRow> MarketClient::rows() const {
    // Today's date is taken fresh on each call, so rows built after midnight use the new day.
    return searchRows(m_results.records(), &m_d.lists, today8());
}

// ---- Detail ----

namespace {

// The detail's connection as a byte source, with the exchange's limits.
class SocketSource : public ByteSource {
public:
    SocketSource(int socket, const net::Connections& connections) : m_socket(socket), m_connections(connections) {}
    // Reads exactly n bytes, bounded by the receive limit the connections hold for this socket.
    int read(void* buffer, std::size_t n) override {
        return net::ReceiveExact(m_socket, buffer, n, m_connections.receiveLimit(m_socket));
    }

private:
    int m_socket;
    const net::Connections& m_connections;
};

} // namespace

int MarketClient::openDetail(int row) {
    // recordAt gives null for a row without a record; then nothing is sent, no status is shown and
    // 0 is returned.
    const SearchRecord* record = m_results.recordAt(row);
    if (!record)
        return 0;
    const int rc = BusinessSendDetailSearch(record->serial);
    if (rc != 0)
        m_d.status.ShowStatus(6, 312, kDetailFailedText);
    return rc;
}

int MarketClient::BusinessSendDetailSearch(int serial) {
    // The previous item's pictures go first, whatever this detail brings.
    removeDetailPictures(m_d.imageFolder);
    // Reset before the exchange, so a failed request leaves an empty detail and no pictures rather
    // than the previous item's.
    m_detail = {};
    m_pictures = {};
    business::BusinessRequest r;
    r.type = net::msg::DetailSearch;
    r.body = detailBody(serial);
    r.operation = "BusinessSendDetailSearch()";
    r.reportCode = report::DetailRecvFailed;
    r.noServer.reset();
    // Runs on the exchange's socket after the reply, by which time the detail handler has filled
    // m_detail. Attachments are read only when that reply counted at least one picture.
    r.afterReply = [this](int socket) {
        if (m_detail.imageCount > 0) {
            SocketSource source(socket, m_d.connections);
            // A broken attachment is reported; the detail still shows with
            // the pictures that came whole.
            RecvAttach(source, m_d.imageFolder, m_d.errors, m_pictures);
        }
        // Always 0: a broken attachment never fails the exchange.
        return 0;
    };
    return m_d.business.exchange(r);
}

DetailView MarketClient::detailView() const {
    // The member's id and the current time go in, so the view is recomputed on each call.
    return market::detailView(m_detail, &m_d.lists, m_d.member().userId, m_d.now());
}

// ---- Favourites ----

namespace {

// A record that carries only its number (the end of the list).
bool bareNumber(std::string_view body, std::string_view tag, int& number) {
    // Only a body that begins with the tag and holds no further '<' counts: "<SearchNo>0" gives 0,
    // while a full record returns false and goes to the layout reader.
    if (!body.starts_with(tag))
        return false;
    const std::string_view rest = body.substr(tag.size());
    if (rest.find('<') != std::string_view::npos)
        return false;
    number = net::toInt(rest);
    return true;
}

} // namespace

int MarketClient::BusinessSendFavSearch() {
    // Emptied first, so a failed request shows no favourites; the handler appends one entry per
    // record.
    m_favourites.clear();
    const MemberIds ids = m_d.member();
    business::BusinessRequest r;
    r.type = net::msg::FavSearch;
    r.body = "<OTP>" + ids.otp + "<UserID>" + ids.userId;
    r.operation = "BusinessSendFavSearch()";
    r.reportCode = report::FavRecvFailed;
    // Unlike the search and detail requests, this one carries a notice for the case of no server.
    r.noServer = business::Notice{3, 313, kFavFailedText};
    r.done = &m_favDone;
    const int rc = m_d.business.exchange(r);
    // Only success raises the changed flag, so the tab rebuilds its list only after a complete
    // reply.
    if (rc == 0)
        m_favChanged = true;
    return rc;
}

int MarketClient::ResFavSearchProc(std::string_view body) {
    int number = 0;
    // An empty list arrives as a bare <SearchNo> of 0 or below and ends without the layout reader.
    // Bodies over the reply limit skip this shortcut and are left to the reader.
    if (body.size() <= net::kMaxReplyBody && bareNumber(body, "<SearchNo>", number) && number <= 0) {
        m_favDone = true;
        return 0;
    }
    net::TagValues v;
    if (int rc = net::readTagValueBody(favSearchLayout(), body, m_d.errors, v); rc != 0)
        return rc;
    // SearchNo numbers the record: 0 or below carries no favourite, and 1 or below ends the list.
    // Records numbered 3, 2, 1 give three favourites and stop after the third.
    const int searchNo = net::toInt(v.value(0));
    if (searchNo > 0) {
        Favourite f;
        f.favNo = v.value(1);
        // An empty type or item type falls back to 'S' and 'T', the same defaults Favourite starts
        // with.
        f.type = v.value(2).empty() ? 'S' : v.value(2)[0];
        f.itemType = v.value(3).empty() ? 'T' : v.value(3)[0];
        f.searchTerm = v.value(4);
        f.game = v.value(5);
        f.server = v.value(6);
        m_favourites.push_back(std::move(f));
    }
    if (searchNo <= 1)
        m_favDone = true;
    return 0;
}

// ---- Service time ----

int MarketClient::BusinessSendServiceTime(std::string_view serviceType, std::string_view game,
                                          std::string_view server) {
    // The four reply fields are cleared so a failed request leaves no stale values; the caption is
    // not cleared, so it keeps the last good text.
    m_serviceType.clear();
    m_serviceGame.clear();
    m_serviceServer.clear();
    m_serviceTime.clear();
    business::BusinessRequest r;
    r.type = net::msg::ServiceTime;
    r.body = "<ServiceType>" + std::string(serviceType) + "<GameName>" + std::string(game) + "<ServerName>" +
             std::string(server);
    r.operation = "BusinessSendServiceTime";
    r.reportCode = report::ServiceTimeRecvFailed;
    r.noServer = business::Notice{3, 314, kServiceTimeFailedText};
    const int rc = m_d.business.exchange(r);
    // m_serviceTime was filled by the handler during the exchange; a time of "30" reads "최장 30
    // 분후".
    if (rc == 0)
        m_serviceCaption = "최장 " + text::fromCp949(m_serviceTime) + " 분후";
    return rc;
}

int MarketClient::ResServiceTimeProc(std::string_view body) {
    net::TagValues v;
    if (int rc = net::readTagValueBody(serviceTimeLayout(), body, m_d.errors, v); rc != 0)
        return rc;
    m_serviceType = v.value(0);
    m_serviceGame = v.value(1);
    m_serviceServer = v.value(2);
    m_serviceTime = v.value(3);
    return 0;
}

// ---- Event ----

namespace {

// The event reply's wrong-first-tag text names <Search#>.
class EventReportWording : public net::ErrorSink {
public:
    explicit EventReportWording(net::ErrorSink& to) : m_to(to) {}
    // Only the text of the wrong-first-tag report changes; every other report and every code pass
    // through as they are.
    int SendError(int code) override { return m_to.SendError(code); }
    int SendError(int code, std::string_view text) override {
        if (code != report::EventFirstTag)
            return m_to.SendError(code, text);
        std::string t(text);
        const std::string from = "<EventCount>", to = "<Search#>";
        // Only the first occurrence is replaced; a text without it is forwarded unchanged.
        if (auto at = t.find(from); at != std::string::npos)
            t.replace(at, from.size(), to);
        return m_to.SendError(code, t);
    }

private:
    net::ErrorSink& m_to;
};

} // namespace

int MarketClient::BusinessSendEventProc() {
    const MemberIds ids = m_d.member();
    business::BusinessRequest r;
    r.type = net::msg::EventRequest;
    r.body = "<OTP>" + ids.otp + "<UserID>" + ids.userId;
    r.operation = "BusinessSendEventProc";
    r.reportCode = 0; // reported below, for every failure
    r.noServer.reset();
    // With the report code 0 and no receive-failure report set, reporting a failure is left to
    // this method.
    r.receiveFailed.reset();
    const int rc = m_d.business.exchange(r);
    // Error replies the exchange already showed are returned with their own code. Any other
    // failure is reported with the last received data and returned as EventFailed, whatever the
    // exchange's code was.
    if (rc == 0 || business::errorReplyShown(rc))
        return rc;
    m_d.errors.SendError(report::EventFailed,
                         text::format("BusinessSendEventProc: failure in BusinessRecvMsg. ret=[%d], data=[%s]", rc,
                                      m_d.business.lastReceived().c_str()));
    return report::EventFailed;
}

int MarketClient::ResEventProc(std::string_view body) {
    // The reader reports through the rewording wrapper, so only its wrong-first-tag text differs
    // from the other handlers'.
    EventReportWording errors(m_d.errors);
    net::TagValues v;
    if (int rc = net::readTagValueBody(eventLayout(), body, errors, v); rc != 0)
        return rc;
    // The text is made in UTF-8 and converted once to CP949, the form that both the announcement
    // and the message store receive.
    const std::string text = text::toCp949(eventText(net::toInt(v.value(0)), net::toInt(v.value(1))));
    m_d.messages.AnnounceArrival(text, 4);
    const std::time_t t = m_d.now();
    std::tm tm{};
    localtime_r(&t, &tm);
    // The stamp is local time as YYYYMMDDhhmmss, every part zero-padded.
    m_d.messages.storeMessage(code::EventMessage,
                              text::format("%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                           tm.tm_hour, tm.tm_min, tm.tm_sec),
                              text);
    return 0;
}

void MarketClient::clearPerLoginData() {
    m_query = {};
    // Beginning an empty page of 10 empties the results with the default size that
    // BusinessSendSearch also falls back to.
    m_results.beginPage(10);
    m_paging.reset();
    m_detail = {};
    m_pictures = {};
    m_favourites.clear();
    // Lowered too, so the tab shown after the next login does not rebuild from a stale signal.
    m_favChanged = false;
    m_serviceType.clear();
    m_serviceGame.clear();
    m_serviceServer.clear();
    m_serviceTime.clear();
    // Cleared here, although a failed service-time request keeps it, so no caption crosses a
    // login.
    m_serviceCaption.clear();
}

} // namespace brimlo::market
