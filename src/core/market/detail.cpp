/*
 * Reads the detail reply for one listing into a DetailRecord and receives up to three attached
 * pictures into an image folder. It also turns a record into the texts of the detail dialog.
 * Pictures arrive as chunks: four ASCII digits give the chunk length n, and within the n-4 bytes
 * that follow, the data is followed by five mark bytes that are all 0xEE (more to come) or all
 * 0xFF (last). RecvAttach reads a header chunk naming each slot's extension, then RecvImageFile
 * reads each announced file and writes it under a fixed per-slot name.
 */
#include "market/detail.h"

#include "base/codes.h"
#include "market/search.h"
#include "net/socket.h"
#include "text/cp949.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace brimlo::market {

namespace fs = std::filesystem;

// Serial 123 gives "<Serial#>123".
std::string detailBody(int serial) {
    return "<Serial#>" + std::to_string(serial);
}

namespace {
// Empty fields become '\0', which matches none of the type characters tested later.
char firstChar(std::string_view v) {
    return v.empty() ? '\0' : v[0];
}
} // namespace

DetailRecord detailRecordFrom(const RecordValues& v) {
    using namespace detail_field;
    DetailRecord r;
    // Numbers go through net::toInt. Text stays in the received CP949 until detailView converts
    // it.
    r.serial = net::toInt(v.value(Serial));
    r.storeNo = v.value(StoreNo);
    r.storeUrl = v.value(StoreUrl);
    r.sellerId = v.value(SellerId);
    r.buyerId = v.value(BuyerId);
    r.type = firstChar(v.value(Type));
    r.game = v.value(GameName);
    r.server = v.value(ServerName);
    r.itemType = firstChar(v.value(ItemType));
    r.title = v.value(Title);
    r.content = v.value(Content);
    r.immediateType = firstChar(v.value(ImmediateType));
    r.step = net::toInt(v.value(Step));
    r.imageCount = net::toInt(v.value(ImageCount));
    r.price = v.value(Price);
    r.createDate = v.value(CreateDate);
    r.confidence = net::toInt(v.value(Confidence));
    r.tradeComType = v.value(TradeComType);
    r.sellGameMoney = v.value(SellGameMoney);
    r.partitionUnit = v.value(PartitionUnit);
    r.unitPrice = v.value(UnitPrice);
    r.remainUnit = v.value(RemainUnit);
    r.smallestUnit = v.value(SmallestUnit);
    r.serverTime = v.value(ServerTime);
    // Each repeated group becomes a booked service; only the first character of its fourth value,
    // the status, is kept.
    for (const auto& g : v.groups)
        r.services.push_back({std::string(g[0]), std::string(g[1]), std::string(g[2]), firstChar(g[3])});
    return r;
}

// On failure, readRecord's code is returned and out is left untouched.
int ResDetailSearchProc(std::string_view body, net::ErrorSink& errors, DetailRecord& out) {
    RecordValues values;
    if (int rc = readRecord(detailRecordLayout(), body, errors, values); rc != 0)
        return rc;
    out = detailRecordFrom(values);
    return 0;
}

int MemorySource::read(void* buffer, std::size_t n) {
    // Returns fewer than n bytes near the end and 0 once exhausted; readExact reports that as
    // HeaderIncomplete.
    const std::size_t take = std::min(n, m_bytes.size() - m_pos);
    std::memcpy(buffer, m_bytes.data() + m_pos, take);
    m_pos += take;
    return static_cast<int>(take);
}

int DetailPictures::written() const {
    return static_cast<int>(
        std::count_if(std::begin(files), std::end(files), [](const fs::path& p) { return !p.empty(); }));
}

// Slot 0 gives "DetailSearchFile01".
std::string pictureStem(int slot) {
    return text::format("DetailSearchFile%02d", slot + 1);
}

// Paths are collected first and removed after the loop, so the directory is not changed while it
// is being iterated. Any extension after a slot's stem matches, and errors are ignored.
void removeDetailPictures(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return;
    std::vector<fs::path> doomed;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        for (int slot = 0; slot < 3; ++slot)
            if (name.starts_with(pictureStem(slot) + "."))
                doomed.push_back(entry.path());
    }
    for (const auto& p : doomed)
        fs::remove(p, ec);
}

fs::path defaultImageFolder() {
    // XDG_CACHE_HOME is used only when it is an absolute path. With neither variable set, the
    // empty path makes RecvAttach read pictures and drop them.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        return fs::path(cache) / "Brimlo" / "Images";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".cache" / "Brimlo" / "Images";
    return {};
}

// The comparison ignores ASCII case, so "JPG" and "Jpeg" pass and an empty extension does not.
bool acceptedPictureExtension(std::string_view ext) {
    std::string lower(ext);
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "gif" || lower == "jpg" || lower == "jpeg";
}

namespace {

// Reads n bytes; 0, or the failure code after the report.
int readExact(ByteSource& source, void* buffer, std::size_t n, net::ErrorSink& errors, const char* op) {
    const int got = source.read(buffer, n);
    if (got == static_cast<int>(n))
        return 0;
    // -1 maps to a timeout and any other negative value to a socket error. A short read, including
    // 0, maps to HeaderIncomplete.
    const int rc = got == -1 ? code::Timeout : got < 0 ? code::SocketError : code::HeaderIncomplete;
    errors.SendError(rc, text::format("%s: failure in recv. WSAGetLastError()=[%d]", op, net::lastSocketError()));
    return rc;
}

// A four-digit length from kMinChunk to kMaxChunk, or -1.
int chunkLength(const char (&digits)[4]) {
    // "0123" gives 123. A non-digit or a value outside kMinChunk..kMaxChunk gives -1.
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n >= kMinChunk && n <= kMaxChunk ? n : -1;
}

enum class Mark { More, Last, Bad };
Mark endMark(const char* p) {
    const auto all = [p](unsigned char v) {
        for (int i = 0; i < 5; ++i)
            if (static_cast<unsigned char>(p[i]) != v)
                return false;
        return true;
    };
    // All five bytes must agree; a mix is Bad.
    return all(0xEE) ? Mark::More : all(0xFF) ? Mark::Last : Mark::Bad;
}

int broken(net::ErrorSink& errors, const char* op, const char* what) {
    errors.SendError(code::HeaderIncomplete, text::format("%s: %s", op, what));
    return code::HeaderIncomplete;
}

// Reads one file's chunks; keeps the picture when `target` is set, it ends
// properly and stays within the size limit.
int RecvImageFile(ByteSource& source, const fs::path& target, net::ErrorSink& errors, bool& kept) {
    constexpr const char* op = "RecvImageFile";
    kept = false;
    std::string picture;
    bool tooLarge = false;
    // n is at most kMaxChunk, so the n-4 bytes read always fit.
    char chunk[kMaxChunk];
    for (;;) {
        char digits[4];
        if (int rc = readExact(source, digits, sizeof digits, errors, op); rc != 0)
            return rc;
        const int n = chunkLength(digits);
        if (n < 0)
            return broken(errors, op, "chunk length out of range");
        if (int rc = readExact(source, chunk, static_cast<std::size_t>(n - 4), errors, op); rc != 0)
            return rc;
        const std::size_t dataLength = static_cast<std::size_t>(n - kMinChunk);
        const Mark mark = endMark(chunk + dataLength);
        if (mark == Mark::Bad)
            return broken(errors, op, "chunk end mark mismatch");
        // Once a picture is too large, its remaining chunks are still read so the stream stays
        // aligned for the next file, but nothing more is kept. The clear and shrink free the
        // memory at once.
        if (!tooLarge && !target.empty()) {
            if (picture.size() + dataLength > kMaxPicture) {
                tooLarge = true;
                picture.clear();
                picture.shrink_to_fit();
            } else {
                picture.append(chunk, dataLength);
            }
        }
        if (mark == Mark::Last)
            break;
    }
    // The chunks have been drained, so a dropped picture is not a failure.
    if (target.empty() || tooLarge)
        return 0;
    // The file is written under ".part" and then renamed, so the target never holds half a
    // picture; for example, DetailSearchFile01.jpg.part.
    fs::path temp = target;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return 0; // a file that cannot be created is skipped
        out.write(picture.data(), static_cast<std::streamsize>(picture.size()));
        if (!out.flush()) {
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            return 0;
        }
    }
    std::error_code ec;
    // std::filesystem::rename replaces an existing file of the same name, such as a picture left
    // by a previous detail.
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return 0;
    }
    kept = true;
    return 0;
}

} // namespace

int RecvAttach(ByteSource& source, const fs::path& imageFolder, net::ErrorSink& errors, DetailPictures& pictures) {
    constexpr const char* op = "RecvAttach";
    // Reset first, so no path from an earlier call survives a failure.
    pictures = {};
    char digits[4];
    if (int rc = readExact(source, digits, sizeof digits, errors, op); rc != 0)
        return rc;
    const int n = chunkLength(digits);
    if (n < 0)
        return broken(errors, op, "header length out of range");
    char header[kMaxChunk];
    if (int rc = readExact(source, header, static_cast<std::size_t>(n - 4), errors, op); rc != 0)
        return rc;
    const std::size_t textLength = static_cast<std::size_t>(n - kMinChunk);
    // The header is a single chunk and must carry the last mark.
    if (endMark(header + textLength) != Mark::Last)
        return broken(errors, op, "header end mark mismatch");

    // RecvAttachInfo.
    net::TagValues values;
    if (int rc = net::readTagValueBody(attachInfoLayout(), std::string_view(header, textLength), errors, values);
        rc != 0)
        return rc;

    std::error_code ec;
    // The folder is created if needed and then checked. Without it, each announced file is still
    // read so the stream stays in step.
    const bool haveFolder =
        !imageFolder.empty() && (fs::create_directories(imageFolder, ec), fs::is_directory(imageFolder, ec));
    // Each non-empty extension announces one file, and the files follow in slot order.
    for (int slot = 0; slot < 3; ++slot) {
        const std::string_view ext = values.value(slot);
        if (ext.empty())
            continue;
        // The extension only ever names one of our three files, and only a
        // picture's: anything else is read and dropped.
        fs::path target;
        if (haveFolder && acceptedPictureExtension(ext)) {
            // The name uses the lowercased extension, so "JPG" is written as ".jpg".
            std::string lower(ext);
            for (char& c : lower)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            target = imageFolder / (pictureStem(slot) + "." + lower);
        }
        bool kept = false;
        // A receive failure stops at this slot; files already kept stay in pictures.
        if (int rc = RecvImageFile(source, target, errors, kept); rc != 0)
            return rc;
        if (kept)
            pictures.files[slot] = target;
    }
    return 0;
}

// ---- Dialog texts ----

const char* serviceName(std::string_view type) {
    // Any other code gets an empty name.
    if (type == "M1")
        return "팝니다 메인 1~3위";
    if (type == "M2")
        return "팝니다 메인 4~7위";
    if (type == "S1")
        return "서버별 메인 1~4위";
    if (type == "S2")
        return "서버별 메인 5~8위";
    if (type == "1")
        return "탭색입히기";
    if (type == "H" || type == "I" || type == "O")
        return "아이콘서비스";
    return "";
}

std::time_t timeFromStamp14(std::string_view s) {
    // Needs 14 leading digits in the form YYYYMMDDhhmmss; anything after them is ignored.
    if (s.size() < 14 || !std::all_of(s.begin(), s.begin() + 14, [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    auto num = [&](std::size_t at, std::size_t len) { return net::toInt(s.substr(at, len)); };
    std::tm tm{};
    tm.tm_year = num(0, 4) - 1900;
    tm.tm_mon = num(4, 2) - 1;
    tm.tm_mday = num(6, 2);
    tm.tm_hour = num(8, 2);
    tm.tm_min = num(10, 2);
    tm.tm_sec = num(12, 2);
    // Local time is used, and mktime decides whether daylight saving applies.
    tm.tm_isdst = -1;
    // These are only coarse checks; a day such as 31 in a shorter month is passed on and
    // normalised by mktime into the next month.
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 60)
        return -1;
    return std::mktime(&tm);
}

std::string remainingServiceTime(std::string_view start14, int hours, std::time_t now) {
    const std::time_t start = timeFromStamp14(start14);
    if (start == -1)
        return {};
    // Example: with 3 hours and now 4530 s after the start, left is 6270, which prints as "
    // 1:44:30".
    const long long left = static_cast<long long>(start) + static_cast<long long>(hours) * 3600 - now;
    if (left <= 0)
        return {};
    return text::format("%2lld:%02lld:%02lld", left / 3600, left % 3600 / 60, left % 60);
}

namespace {

std::string utf8(std::string_view cp949) {
    return text::fromCp949(cp949);
}

std::string createdText(std::string_view d) {
    // Short dates are padded with spaces so every substr stays in range: "YYYYMMDDhhmmss" becomes
    // "YYYY/MM/DD hh:mm".
    std::string s(d.substr(0, 14));
    s.resize(14, ' ');
    return s.substr(0, 4) + "/" + s.substr(4, 2) + "/" + s.substr(6, 2) + " " + s.substr(8, 2) + ":" + s.substr(10, 2);
}

} // namespace

DetailView detailView(const DetailRecord& r, const GameLists* lists, std::string_view memberId, std::time_t now) {
    DetailView v;
    v.gameServer = utf8(r.game + " > " + r.server);
    v.serial = std::to_string(r.serial);
    v.kind = itemKindText(r.itemType);
    const bool immediate = r.immediateType == '1';
    if (r.type == 'S')
        v.saleType = immediate ? "즉시판매" : "일반판매";
    else if (r.type == 'D')
        v.saleType = immediate ? "즉시분할판매" : "일반분할판매";
    else
        v.saleType = v.kind;

    // lists may be null; labels and names from the game then show empty.
    const GameRecord* game = lists ? lists->findGame(r.game) : nullptr;
    const bool split = isSplitSale(r.type, r.partitionUnit);
    // The record's own partition unit wins over the game's.
    const std::string unit = !r.partitionUnit.empty() ? r.partitionUnit : game ? game->partitionUnit : std::string();
    if (split) {
        const std::string label = game ? game->unitLabel : std::string();
        v.price = utf8(label) + " 당 " + utf8(withCommas(r.unitPrice)) + "원 (남은수량 : 총 " +
                  utf8(withCommas(r.remainUnit)) + "개)";
        v.quantity = utf8(koreanUnits(r.smallestUnit, unit)) + " " + utf8(game ? game->moneyName : std::string()) +
                     " (수량 : " + utf8(withCommas(r.smallestUnit)) + "개)";
        v.title = utf8(splitTitle(r.remainUnit, r.smallestUnit, unit, r.title));
    } else {
        v.price = utf8(withCommas(r.price)) + "원";
        v.title = utf8(r.title);
    }
    v.created = utf8(createdText(r.createDate));
    // A confidence outside 1..6 is shown as 0.
    v.confidence = r.confidence >= 1 && r.confidence <= 6 ? r.confidence : 0;
    v.content = utf8(r.content);

    for (const BookedService& s : r.services) {
        ServiceLine line;
        line.name = serviceName(s.type);
        line.hours = utf8(s.hours) + " 시간";
        const int hours = net::toInt(s.hours);
        // A waiting service shows its full hours. One in use shows the time left, or "ended" with
        // 00:00:00 once that runs out. A finished one shows 00:00:00. Any other status leaves
        // state and remaining empty.
        switch (s.status) {
        case '0':
            line.state = "대기중";
            line.remaining = std::to_string(hours) + "시간";
            break;
        case '1':
            line.remaining = remainingServiceTime(s.startDate, hours, now);
            line.state = line.remaining.empty() ? "종료" : "이용중";
            if (line.remaining.empty())
                line.remaining = "00:00:00";
            break;
        case '9':
            line.state = "완  료";
            line.remaining = "00:00:00";
            break;
        default:
            break;
        }
        v.services.push_back(std::move(line));
    }

    // Another member's open listing: a sale at step 10 can be bought, a
    // purchase at step 9 or 19 can be sold to.
    const bool others = memberId != r.sellerId && memberId != r.buyerId && r.step < 20;
    // Every other case leaves the button as its default in DetailView.
    if (others && (r.type == 'S' || r.type == 'D') && r.step == 10) {
        v.button = RequestButton::Buy;
        v.buttonText = "구매요청";
        v.tradePage = kBuyPage;
    } else if (others && r.type == 'B' && (r.step == 9 || r.step == 19)) {
        v.button = RequestButton::Sell;
        v.buttonText = "판매요청";
        v.tradePage = kSellPage;
    }
    v.storeUrl = r.storeUrl;
    return v;
}

} // namespace brimlo::market
