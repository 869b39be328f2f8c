#pragma once

#include "market/game_lists.h"
#include "market/market_layouts.h"
#include "net/error_sink.h"

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brimlo::market {

// The request body of a detail (0x34).
std::string detailBody(int serial);

struct BookedService {
    std::string type;      // "M1", "M2", "S1", "S2", "1", "H", "I", "O"
    std::string hours;     // ServiceTime
    std::string startDate; // 14 digits
    char status = 0;       // '0' waiting, '1' running, '9' done
};

// One listing's details as the reply carries them; texts CP949.
struct DetailRecord {
    int serial = 0;
    std::string storeNo, storeUrl, sellerId, buyerId;
    char type = 0;
    std::string game, server;
    char itemType = 0;
    std::string title, content;
    char immediateType = 0;
    int step = 0;
    int imageCount = 0;
    std::string price, createDate;
    int confidence = 0;
    std::string tradeComType, sellGameMoney, partitionUnit, unitPrice, remainUnit, smallestUnit, serverTime;
    std::vector<BookedService> services;
};

DetailRecord detailRecordFrom(const RecordValues& values);

// ResDetailSearchProc: reads the reply into `out`. 0 or the reported code.
int ResDetailSearchProc(std::string_view body, net::ErrorSink& errors, DetailRecord& out);

// Where the attachment comes from: the detail's connection, or bytes in
// memory (tests, fuzzing).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads exactly n bytes: n, fewer when the peer closed, -1 on a
    // time-out, -2 on another error.
    virtual int read(void* buffer, std::size_t n) = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    int read(void* buffer, std::size_t n) override;

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

// Limits of the attachment reader.
inline constexpr int kMinChunk = 9;    // four digits and the end mark
inline constexpr int kMaxChunk = 4096; // one send buffer
inline constexpr std::size_t kMaxPicture = 1024 * 1024;

// The pictures a detail brought, by slot (0 to 2); empty where none was kept.
struct DetailPictures {
    std::filesystem::path files[3];
    int written() const;
};

// The picture files' names in the image folder: "DetailSearchFile01" to 03.
std::string pictureStem(int slot);
// Removes DetailSearchFile01.* to 03.* (and unfinished ones) so a detail
// never shows the previous item's pictures.
void removeDetailPictures(const std::filesystem::path& imageFolder);
// Where downloaded pictures go: $XDG_CACHE_HOME/Brimlo/Images, else
// ~/.cache/Brimlo/Images.
std::filesystem::path defaultImageFolder();

// RecvAttach: reads the header (RecvAttachInfo) and each announced picture
// (RecvImageFile) into `imageFolder`. Only gif, jpg and jpeg (any case) are
// kept; other files are read and dropped, as is a picture over 1 MiB. A
// chunk length that is not four digits from 9 to 4096, or a chunk without a
// proper end mark, ends the whole attachment: nothing is read after it. A
// picture is written to a temporary name and renamed when complete.
// Returns 0, or the code that ended the attachment (already reported);
// the pictures complete by then are kept either way.
int RecvAttach(ByteSource& source, const std::filesystem::path& imageFolder, net::ErrorSink& errors,
               DetailPictures& pictures);

// True for the extensions a picture may have.
bool acceptedPictureExtension(std::string_view ext);

// ---- What the detail dialog "물품 상세 정보" shows (texts UTF-8). ----

struct ServiceLine {
    std::string name;      // "팝니다 메인 1~3위", ...
    std::string hours;     // "%s 시간"
    std::string state;     // "대기중", "이용중", "종료", "완  료"
    std::string remaining; // "%d시간" while waiting, else "%2d:%02d:%02d"
};

// The request button of another member's open listing.
enum class RequestButton { None, Buy, Sell };

struct DetailView {
    std::string gameServer; // "%s > %s"
    std::string serial;
    std::string kind;     // "아이템", "게임머니", "계정"
    std::string saleType; // "즉시판매", "일반판매", "즉시분할판매", "일반분할판매" or the kind
    std::string price;    // "%s원", or the split-sale line
    std::string quantity; // split sales: "%s %s (수량 : %s개)"
    std::string created;  // "yyyy/mm/dd hh:mm"
    int confidence = 0;   // 1 to 6: the credit-grade picture; 0 none
    std::string title;
    std::string content; // "\r\n" as sent: the dialog shows it as a break
    std::vector<ServiceLine> services;
    RequestButton button = RequestButton::None;
    std::string buttonText; // "구매요청" or "판매요청"
    std::string tradePage;  // for OpenTradePage with the serial
    std::string storeUrl;   // CP949, for OpenStorePage; the link is hidden when empty
};

// Builds the dialog's texts. `now` is the local time the remaining service
// time counts down to; `memberId` (CP949) decides the request button.
DetailView detailView(const DetailRecord& record, const GameLists* lists, std::string_view memberId, std::time_t now);

// The remaining time of a running service booked `hours` from `start14`
// (all fourteen digits), as "%2d:%02d:%02d"; empty when it has run out or
// the start cannot be read.
std::string remainingServiceTime(std::string_view start14, int hours, std::time_t now);
// Local time from 14 digits; -1 when they are not a time.
std::time_t timeFromStamp14(std::string_view stamp);

// The services' names.
const char* serviceName(std::string_view type);

inline constexpr const char* kDetailTitle = "물품 상세 정보";
inline constexpr const char* kStoreLinkText = "개인상점 바로가기";
inline constexpr const char* kBuyPage = "../sell/sell_detail.jsp";
inline constexpr const char* kSellPage = "../buy/buy_detail.jsp";

} // namespace brimlo::market
