/*
 * Builds the search request body, turns reply frames into SearchRecords, keeps the page flags and
 * formats records as grid rows. Before each exchange, SearchResults::beginPage resets its state;
 * ResSearchProc then runs once per reply frame, appending a record and setting the more/done flags
 * from its search number. searchRows converts the stored records into UTF-8 rows numbered from the
 * bottom. Split sales get a title whose quantities are multiplied as decimal strings, so long
 * quantities never overflow. Paging holds the page number and link flags that next() and
 * previous() move.
 */
#include "market/search.h"

#include "text/cp949.h"
#include "text/price.h"

#include <algorithm>

namespace brimlo::market {

// An index outside 0..3 falls back to 'T', the whole-kind type.
char itemTypeOfKind(int kindIndex) {
    static constexpr char kTypes[] = {'T', 'I', 'A', 'M'};
    return kindIndex >= 0 && kindIndex < 4 ? kTypes[kindIndex] : 'T';
}

// Tags always go in this order; the all search keeps the game, server and item-type tags but
// leaves them empty. Example, selective page 2:
// "<Type>S<SearchType>1<SearchTerm><GameName>g<ServerName>s<ItemType>T<Page#>2<Count>10".
std::string searchBody(const SearchQuery& q) {
    std::string b = "<Type>";
    b += q.type;
    b += "<SearchType>";
    b += static_cast<char>(q.searchType);
    b += "<SearchTerm><GameName>";
    const bool all = q.searchType == SearchType::All;
    if (!all)
        b += q.game;
    b += "<ServerName>";
    if (!all)
        b += q.server;
    b += "<ItemType>";
    if (!all)
        b += q.itemType;
    b += "<Page#>" + std::to_string(q.page) + "<Count>" + q.count;
    return b;
}

namespace {
// An empty field gives '\0', matching the char members' default of 0.
char firstChar(std::string_view v) {
    return v.empty() ? '\0' : v[0];
}
} // namespace

// Numbers go through net::toInt; each service group's first two values become one (ServiceType,
// ServiceTime) pair, in arrival order.
SearchRecord searchRecordFrom(const RecordValues& v) {
    using namespace search_field;
    SearchRecord r;
    r.searchNo = net::toInt(v.value(SearchNo));
    r.serial = net::toInt(v.value(Serial));
    r.sellerId = v.value(SellerId);
    r.buyerId = v.value(BuyerId);
    r.type = firstChar(v.value(Type));
    r.game = v.value(GameName);
    r.server = v.value(ServerName);
    r.itemType = firstChar(v.value(ItemType));
    r.title = v.value(Title);
    r.immediateType = firstChar(v.value(ImmediateType));
    r.step = net::toInt(v.value(Step));
    r.imageCount = net::toInt(v.value(ImageCount));
    r.price = v.value(Price);
    r.createDate = v.value(CreateDate);
    r.partitionUnit = v.value(PartitionUnit);
    r.unitPrice = v.value(UnitPrice);
    r.remainUnit = v.value(RemainUnit);
    r.smallestUnit = v.value(SmallestUnit);
    for (const auto& g : v.groups)
        r.services.emplace_back(std::string(g[0]), std::string(g[1]));
    return r;
}

// True only for "<Search#>" followed by one or more digits and nothing else, valued 0 or less, so
// "<Search#>0" or "<Search#>00"; "<Search#>3" or any further tag is read as a record.
bool isEmptyPageMark(std::string_view body) {
    constexpr std::string_view tag = "<Search#>";
    if (!body.starts_with(tag))
        return false;
    const std::string_view rest = body.substr(tag.size());
    if (rest.empty() || rest.find('<') != std::string_view::npos)
        return false;
    return std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }) && net::toInt(rest) <= 0;
}

// Needed before each exchange because ResSearchProc only appends and only ever sets the flags.
void SearchResults::beginPage(int pageSize) {
    m_records.clear();
    m_pageSize = pageSize;
    m_more = false;
    m_done = false;
}

// A failed read returns its code with nothing stored and no flag changed. With pageSize 10, a
// record numbered 11 sets the more-pages flag; a number of 2 or less marks the page done.
int SearchResults::ResSearchProc(std::string_view body, net::ErrorSink& errors) {
    if (isEmptyPageMark(body)) {
        m_done = true;
        return 0;
    }
    RecordValues values;
    if (int rc = readRecord(searchRecordLayout(), body, errors, values); rc != 0)
        return rc;
    m_records.push_back(searchRecordFrom(values));
    const int no = m_records.back().searchNo;
    if (no >= m_pageSize + 1)
        m_more = true;
    if (no <= 2)
        m_done = true;
    return 0;
}

// Rows index the records in arrival order.
const SearchRecord* SearchResults::recordAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_records.size())
        return nullptr;
    return &m_records[static_cast<std::size_t>(row)];
}

// Returns the new page and enables the previous link; hasNext is left as it is.
int Paging::next() {
    if (!hasNext)
        return 0;
    hasPrevious = true;
    return ++page;
}

// Re-enables the next link; reaching page 1 turns the previous link off.
int Paging::previous() {
    if (!hasPrevious || page <= 1)
        return 0;
    hasNext = true;
    --page;
    if (page == 1)
        hasPrevious = false;
    return page;
}

bool isSplitSale(char type, std::string_view partitionUnit) {
    return type == 'D' || (type == 'S' && !partitionUnit.empty());
}

// The copy is formatted in place.
std::string withCommas(std::string_view amount) {
    std::string s(amount);
    text::FormatPriceWithCommas(s);
    return s;
}

namespace {

// An empty string does not count as digits.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal product of two digit strings.
std::string multiply(std::string_view a, std::string_view b) {
    // Schoolbook multiplication: a.size()+b.size() slots always hold the product, and a[i]*b[j]
    // adds into slot i+j+1.
    std::vector<int> d(a.size() + b.size(), 0);
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            d[i + j + 1] += (a[i] - '0') * (b[j] - '0');
    // Carries run from the lowest slot up. Example "12"×"34": slots [0,3,10,8] become [0,4,0,8].
    for (std::size_t i = d.size(); i-- > 1;) {
        d[i - 1] += d[i] / 10;
        d[i] %= 10;
    }
    // Leading zero slots are dropped, so [0,4,0,8] gives "408" and all zeros give "0".
    std::string out;
    for (int x : d)
        if (!out.empty() || x != 0)
            out.push_back(static_cast<char>('0' + x));
    return out.empty() ? "0" : out;
}

} // namespace

// A quantity that is not all digits, or longer than 30, comes back unchanged.
std::string koreanUnits(std::string_view quantity, std::string_view partitionUnit) {
    if (!allDigits(quantity) || quantity.size() > 30)
        return std::string(quantity);
    std::string product;
    // Without a usable unit the quantity stands alone; multiplying by "1" strips its leading
    // zeros.
    if (partitionUnit.empty() || !allDigits(partitionUnit) || partitionUnit.size() > 30) {
        product = multiply(quantity, "1");
    } else if (partitionUnit[0] == '1' &&
               std::all_of(partitionUnit.begin() + 1, partitionUnit.end(), [](char c) { return c == '0'; })) {
        // A power of ten: its zeros are appended to the digits.
        product = multiply(quantity, "1");
        // Zeros are not appended to "0", which would give "0000".
        if (product != "0")
            product.append(partitionUnit.size() - 1, '0');
    } else {
        product = multiply(quantity, partitionUnit);
    }
    if (product == "0")
        return product;
    // Each full group of four trailing zeros selects the next word, up to "해". Example: quantity
    // "300", unit "10000" gives "3000000", six zeros, one group, "300만".
    std::size_t zeros = 0;
    while (zeros < product.size() && product[product.size() - 1 - zeros] == '0')
        ++zeros;
    static constexpr const char* kWords[] = {"", "만", "억", "조", "경", "해"};
    const std::size_t unit = std::min<std::size_t>(zeros / 4, 5);
    if (unit == 0)
        return withCommas(product);
    // The word is converted so the whole result stays CP949 like the digits.
    return withCommas(product.substr(0, product.size() - 4 * unit)) + text::toCp949(kWords[unit]);
}

std::string splitTitle(std::string_view remain, std::string_view smallest, std::string_view partitionUnit,
                       std::string_view title) {
    // The literals are converted so the title is CP949 throughout, as the caller's fromCp949
    // expects.
    return text::toCp949("[총 ") + koreanUnits(remain, partitionUnit) + text::toCp949("/최소 ") +
           koreanUnits(smallest, partitionUnit) + "]" + std::string(title);
}

const char* itemKindText(char itemType) {
    switch (itemType) {
    case 'T':
        return "물품전체";
    case 'I':
        return "아이템";
    case 'A':
        return "계정";
    case 'M':
        return "게임머니";
    default:
        return "";
    }
}

namespace {

// Steps up to 19 show three blanks, matching the other blank slots of the marks column; unlisted
// higher steps show nothing.
const char* stepMark(int step) {
    if (step <= 19)
        return "   ";
    switch (step) {
    case 20:
        return "결";
    case 30:
    case 40:
        return "진";
    case 50:
        return "완";
    default:
        return "";
    }
}

// Padding to 14 characters keeps the substrings in range for short dates. Today's listings show
// the time, others the date: "20050301093000" with today "20050301" gives "09:30:00".
std::string dateText(std::string_view createDate, std::string_view today8) {
    std::string d(createDate.substr(0, 14));
    d.resize(14, ' ');
    if (today8.size() == 8 && createDate.substr(0, 8) == today8)
        return d.substr(8, 2) + ":" + d.substr(10, 2) + ":" + d.substr(12, 2);
    return d.substr(0, 4) + "/" + d.substr(4, 2) + "/" + d.substr(6, 2);
}

} // namespace

SearchRow searchRow(const SearchRecord& r, int number, const GameLists* lists, std::string_view today8) {
    SearchRow row;
    row.serial = r.serial;
    row.number = text::format("%4d", number);
    row.gameServer = text::fromCp949(r.game + "/" + r.server);
    const bool split = isSplitSale(r.type, r.partitionUnit);
    // Three slots in a fixed order: split, immediate, step; three spaces fill an empty slot.
    row.marks = std::string(split ? "분" : "   ") + (r.immediateType == '1' ? "즉" : "   ") + stepMark(r.step);

    // The game record is looked up only when lists are given; it supplies the fallback unit and
    // the label.
    const GameRecord* game = lists ? lists->findGame(r.game) : nullptr;
    if (split) {
        // The record's own partition unit wins over the game's.
        const std::string_view unit = !r.partitionUnit.empty() ? std::string_view(r.partitionUnit)
                                      : game                   ? std::string_view(game->partitionUnit)
                                                               : std::string_view();
        row.title = text::fromCp949(splitTitle(r.remainUnit, r.smallestUnit, unit, r.title));
        // Only the label's first word is used before "당".
        std::string_view label = game ? std::string_view(game->unitLabel) : std::string_view();
        if (const std::size_t space = label.find(' '); space != std::string_view::npos)
            label = label.substr(0, space);
        row.price = text::fromCp949(std::string(label)) + "당 " + text::fromCp949(withCommas(r.unitPrice)) + "원";
    } else {
        row.title = text::fromCp949(r.title);
        row.price = text::fromCp949(withCommas(r.price)) + "원";
    }
    row.kind = itemKindText(r.itemType);
    row.date = text::fromCp949(dateText(r.createDate, today8));

    // The background follows the priority premium 1, premium 2, tab, whatever the services' order;
    // the icon is the first 'H', 'I' or 'O' met.
    bool premium1 = false, premium2 = false, tab = false;
    for (const auto& [type, time] : r.services) {
        (void)time;
        if (type == "M1" || type == "S1")
            premium1 = true;
        else if (type == "M2" || type == "S2")
            premium2 = true;
        else if (type == "1")
            tab = true;
        else if ((type == "H" || type == "I" || type == "O") && row.icon == 0)
            row.icon = type[0];
    }
    row.background = premium1 ? kRowPremium1 : premium2 ? kRowPremium2 : tab ? kRowTab : kRowPlain;
    return row;
}

std::vector<SearchRow> searchRows(const std::vector<SearchRecord>& records, const GameLists* lists,
                                  std::string_view today8) {
    std::vector<SearchRow> rows;
    rows.reserve(records.size());
    // Row i gets n - i, so the first record shows the highest number and the last shows 1.
    const int n = static_cast<int>(records.size());
    for (int i = 0; i < n; ++i)
        rows.push_back(searchRow(records[static_cast<std::size_t>(i)], n - i, lists, today8));
    return rows;
}

} // namespace brimlo::market
