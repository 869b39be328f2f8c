/*
 * Implements the registration form model: helpers that clean up typed numbers, check fields in a
 * fixed order, price the paid services and build the tag-delimited CP949 request body.
 * RegistrationForm owns one ItemValues and one ServiceValues, applies the choice rules to them,
 * and reports each refusal through its port as a message plus, optionally, a focused field.
 * validateItem returns the first fault it meets, so the order of its checks decides which message
 * the member sees. Its last step builds a trial body through registrationBody, so any body that
 * could not fit kMaxBodyBytes is refused before anything is sent.
 */
#include "market/registration_form.h"

#include "market/korean_number.h"
#include "text/cp949.h"

#include <climits>

namespace brimlo::market {

namespace {

// The request's tags: a value holding one would end its field early.
constexpr const char* kRequestTags[] = {
    "<OTP>",           "<UserID>",        "<Store#>",     "<Type>",       "<ImmediateType>", "<GameName>",
    "<ServerName>",    "<ItemType>",      "<Title>",      "<Content>",    "<Price>",         "<TradeComType>",
    "<SellGameMoney>", "<PartitionUnit>", "<UnitPrice>",  "<RemainUnit>", "<SmallestUnit>",  "<ServiceComType>",
    "<MainType>",      "<MainTime>",      "<ServerType>", "<ServerTime>", "<ColorType>",     "<ColorTime>",
    "<IconType>",      "<IconTime>",      "<AttachCount>"};

// Numbers longer than this are refused: their products and sums stay
// inside 64 bits.
constexpr std::size_t kMaxDigits = 15;

// Only commas are dropped, so "1,000" becomes "1000" while spaces or dots stay and later fail the
// digit check.
std::string withoutSeparators(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ',')
            out += c;
    return out;
}

// The empty string is refused, which turns a field holding only commas into a "digits only" fault.
bool allDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// At least one character is always kept, so "000" gives "0" and "007" gives "7"; an empty string
// stays empty.
std::string withoutLeadingZeros(std::string_view digits) {
    std::size_t i = 0;
    while (i + 1 < digits.size() && digits[i] == '0')
        ++i;
    return std::string(digits.substr(i));
}

// No overflow check here: numberField and serviceHours limit the length before calling it.
long long toNumber(std::string_view digits) {
    long long v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    return v;
}

// A number field: nothing, or a fault when it is not a number. `value`
// gets the number (separators removed).
std::optional<Fault> numberField(std::string_view text, const char* name, Field field, long long& value) {
    // Leading zeros do not count toward kMaxDigits, so "0000000000000000001" passes; toNumber
    // still reads the zeros, harmlessly.
    const std::string digits = withoutSeparators(text);
    if (!allDigits(digits))
        return Fault{text::format("%s에는 숫자만 입력해 주세요.", name), field};
    if (withoutLeadingZeros(digits).size() > kMaxDigits)
        return Fault{text::format("%s의 숫자가 너무 큽니다.", name), field};
    value = toNumber(digits);
    return std::nullopt;
}

// Text the request can carry unchanged: CP949 has every character, and no
// tag of the request hides in it.
std::optional<Fault> textField(std::string_view text, const char* name, Field field) {
    const Fault bad{text::format("%s에 사용할 수 없는 문자가 있습니다.", name), field};
    // A character CP949 lacks does not survive the round trip, so any difference means the text
    // cannot travel as typed.
    if (text::fromCp949(text::toCp949(text)) != text)
        return bad;
    for (const char* tag : kRequestTags)
        if (text.find(tag) != std::string_view::npos)
            return bad;
    return std::nullopt;
}

// Overflow in either direction yields LLONG_MAX, so an oversized cost always compares above any
// balance.
long long saturatingProduct(long long a, long long b) {
    long long r = 0;
    return __builtin_mul_overflow(a, b, &r) ? LLONG_MAX : r;
}

long long saturatingSum(long long a, long long b) {
    long long r = 0;
    return __builtin_add_overflow(a, b, &r) ? LLONG_MAX : r;
}

// "0,012" gives "12"; an empty field stays empty, which the body sends as an empty tag.
std::string numberText(std::string_view typed) {
    return withoutLeadingZeros(withoutSeparators(typed));
}

// Page 0 selects the m rates, any other page the s rates; rank 0 selects the first of each pair.
// premiumServiceType makes the same choice.
long long premiumRate(const ServiceValues& s, const ServiceRates& r) {
    if (s.premiumPage == 0)
        return s.premiumRank == 0 ? r.m1 : r.m2;
    return s.premiumRank == 0 ? r.s1 : r.s2;
}

} // namespace

// Counts the chosen paths wherever they sit, so one picture in the third slot gives 1.
int ItemValues::attachCount() const {
    int n = 0;
    for (const auto& p : images)
        n += !p.empty();
    return n;
}

// For example, typing "01234567" keeps "1234567"; a comma goes before each index i where (7 - i) %
// 3 == 0, so at i = 1 and 4, giving "1,234,567".
PriceEntry priceEntry(std::string_view typed, std::string_view previous) {
    std::string digits;
    for (char c : typed)
        if (c >= '0' && c <= '9')
            digits += c;
    digits = withoutLeadingZeros(digits);
    // A lone zero empties the field, and with it the caption.
    if (digits == "0")
        digits.clear();
    // Nine digits would not fit: the previous text stays rather than the
    // field emptying under the member's fingers.
    if (digits.size() >= 9)
        return previous.empty() ? PriceEntry{} : priceEntry(previous, {});
    PriceEntry e;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            e.text += ',';
        e.text += digits[i];
    }
    if (!digits.empty())
        e.caption = "(" + koreanNumberWords(digits) + " 원)";
    return e;
}

int serviceHours(std::string_view text) {
    // The nine-digit limit keeps toNumber in range before the 1..24 test; "00", "25" and "" all
    // give 0.
    if (!allDigits(text) || text.size() > 9)
        return 0;
    const long long h = toNumber(text);
    return h >= 1 && h <= 24 ? static_cast<int>(h) : 0;
}

// An unchecked service costs 0, and so does a checked one whose hours are invalid, because
// serviceHours then returns 0.
Costs serviceCosts(const ServiceValues& s, const ServiceRates& rates) {
    Costs c;
    if (s.premium)
        c.premium = saturatingProduct(serviceHours(s.premiumHours), premiumRate(s, rates));
    if (s.tab)
        c.tab = saturatingProduct(serviceHours(s.tabHours), rates.tab);
    if (s.icon)
        c.icon = saturatingProduct(serviceHours(s.iconHours), rates.icon);
    c.total = saturatingSum(saturatingSum(c.premium, c.tab), c.icon);
    return c;
}

CostTexts costTexts(const ServiceValues& s, const ServiceRates& rates) {
    const Costs c = serviceCosts(s, rates);
    auto rate = [](long long r) { return text::format("(시간당 %lld원)", r); };
    // Hours show the text exactly as typed, not the value serviceHours reads from it; an unchecked
    // service shows the bare unit word.
    auto hours = [](bool on, const std::string& h) { return on ? h + " 시간" : std::string("시간"); };
    auto cost = [](bool on, long long v) { return on ? text::format("%lld 원", v) : std::string("원"); };
    CostTexts t;
    t.premiumRate = rate(premiumRate(s, rates));
    t.premiumHours = hours(s.premium, s.premiumHours);
    t.premiumCost = cost(s.premium, c.premium);
    t.tabRate = rate(rates.tab);
    t.tabHours = hours(s.tab, s.tabHours);
    t.tabCost = cost(s.tab, c.tab);
    t.iconRate = rate(rates.icon);
    t.iconHours = hours(s.icon, s.iconHours);
    t.iconCost = cost(s.icon, c.icon);
    // The total gets a number only when at least one service is checked.
    t.total = cost(s.premium || s.tab || s.icon, c.total);
    return t;
}

const char* premiumServiceType(const ServiceValues& s) {
    if (s.premiumPage == 0)
        return s.premiumRank == 0 ? "M1" : "M2";
    return s.premiumRank == 0 ? "S1" : "S2";
}

// The store check needs both a sale and a store; the split rows follow splitSale(), so a split
// flag on a purchase shows the single price instead.
FormLayout formLayout(const ItemValues& v, const ServiceValues& s, bool memberHasStore) {
    FormLayout l{};
    l.services = v.sell;
    l.saleChecks = v.sell;
    l.storeCheck = v.sell && memberHasStore;
    l.splitRows = v.splitSale();
    l.quantityRow = !v.splitSale() && v.kind == KindMoney;
    l.rankLabels[0] = s.premiumPage == 0 ? "1~3등" : "1~4등";
    l.rankLabels[1] = s.premiumPage == 0 ? "4~7등" : "5~8등";
    return l;
}

// Order matters: game, server, quantity, title, price, description, then the split-sale fields,
// and last the body size.
std::optional<Fault> validateItem(const ItemValues& v) {
    if (v.game.empty())
        return Fault{"게임을 등록해 주세요.", Field::Game};
    if (v.server.empty())
        return Fault{"서버를 등록해 주세요.", Field::Server};
    // The quantity is asked for only when the kind is game money and the sale is not split.
    if (!v.splitSale() && v.kind == KindMoney) {
        if (v.quantity.empty())
            return Fault{"판매수량을 입력해 주세요.", Field::Quantity};
        long long q = 0;
        if (auto f = numberField(v.quantity, "판매수량", Field::Quantity, q))
            return f;
        if (q == 0)
            return Fault{"판매수량에는 1 이상의 숫자를 입력해 주세요.", Field::Quantity};
    }
    if (v.title.empty())
        return Fault{"판매물품을 입력해 주세요.", Field::Title};
    if (auto f = textField(v.title, "제목", Field::Title))
        return f;
    // Measured in CP949 bytes after textField has confirmed the conversion is exact.
    if (text::toCp949(v.title).size() > kMaxTitleBytes)
        return Fault{"제목은 100바이트(한글 50자)까지 입력할 수 있습니다.", Field::Title};
    if (!v.splitSale()) {
        const char* what = v.sell ? "판매" : "구매";
        const std::string price = withoutSeparators(v.price);
        if (price.empty())
            return Fault{text::format("%s가격을 입력해 주세요.", what), Field::Price};
        long long p = 0;
        if (auto f = numberField(price, text::format("%s가격", what).c_str(), Field::Price, p))
            return f;
        // Tested before the last-two-digits check, so the price has at least four digits by then;
        // for example, "2,050" becomes "2050" and is refused for its last two digits, "50".
        if (p < 2000)
            return Fault{text::format("%s가격은 2,000원 이상입니다.", what), Field::Price};
        if (price.substr(price.size() - 2) != "00")
            return Fault{text::format("%s가격을 100원 단위로 입력하세요.", what), Field::Price};
    }
    if (v.description.empty())
        return Fault{"상세설명을 입력해 주세요.", Field::Description};
    if (auto f = textField(v.description, "상세설명", Field::Description))
        return f;
    if (text::toCp949(v.description).size() > kMaxContentBytes)
        return Fault{"상세설명은 500바이트(한글 250자)까지 입력할 수 있습니다.", Field::Description};
    if (v.splitSale()) {
        // Every split-sale number goes through numberField, so each one is at most fifteen
        // significant digits.
        long long unit = 0, most = 0, least = 0;
        if (withoutSeparators(v.unitPrice).empty())
            return Fault{"판매가격을 입력해 주세요.", Field::UnitPrice};
        if (auto f = numberField(v.unitPrice, "판매가격", Field::UnitPrice, unit))
            return f;
        const bool leastGiven = !withoutSeparators(v.minQuantity).empty();
        if (leastGiven)
            if (auto f = numberField(v.minQuantity, "최소판매수량", Field::MinQuantity, least))
                return f;
        // Without a minimum there is no product yet: the minimum's own
        // message says what is missing, not the price's.
        if (leastGiven && saturatingProduct(unit, least) < 2000)
            return Fault{"판매가격은 2,000원 이상입니다", Field::UnitPrice};
        if (withoutSeparators(v.maxQuantity).empty())
            return Fault{"최대판매수량을 입력해 주세요.", Field::MaxQuantity};
        if (auto f = numberField(v.maxQuantity, "최대판매수량", Field::MaxQuantity, most))
            return f;
        // The maximum is checked before the minimum's absence is reported, so a missing maximum is
        // named first.
        if (most < 2)
            return Fault{"최대판매수량은 2이상 입니다.", Field::MaxQuantity};
        if (!leastGiven)
            return Fault{"최소판매수량을 입력해 주세요.", Field::MinQuantity};
        if (least < 1)
            return Fault{"최소판매수량은 1이상 입니다.", Field::MinQuantity};
        if (most < least)
            return Fault{"최소판매수량이 최대판매수량 보다 큽니다.", Field::MaxQuantity};
    }
    // The whole request must fit one frame; the description is what grows.
    MemberValues longest{std::string(32, 'X'), std::string(32, 'X'), std::string(16, 'X')};
    ServiceValues allServices;
    allServices.premium = allServices.tab = allServices.icon = true;
    allServices.premiumHours = allServices.tabHours = allServices.iconHours = "24";
    if (registrationBody(longest, v, &allServices).empty())
        return Fault{"상세설명이 너무 깁니다. 줄여서 다시 입력해 주세요.", Field::Description};
    return std::nullopt;
}

std::optional<Fault> validateServices(const ItemValues& v, const ServiceValues& s, const ServiceRates& rates,
                                      const Balances& balances, bool* resetIcon) {
    // Cleared first, so the caller never sees a value from an earlier call.
    if (resetIcon)
        *resetIcon = false;
    // Purchases have no services, so nothing here applies to them.
    if (!v.sell)
        return std::nullopt;
    const char* const kHoursText = "의 신청시간이 잘못되었습니다.\r\n신청시간은 최소 1시간, 최대 24 시간 까지 입니다";
    if (s.premium && serviceHours(s.premiumHours) == 0)
        return Fault{std::string("프리미엄 서비스") + kHoursText, Field::PremiumHours};
    if (s.tab && serviceHours(s.tabHours) == 0)
        return Fault{std::string("탭색 서비스") + kHoursText, Field::TabHours};
    if (s.icon) {
        if (serviceHours(s.iconHours) == 0)
            return Fault{std::string("아이콘 서비스") + kHoursText, Field::IconHours};
        // The selection rules keep this from happening; should it happen,
        // the registration stops rather than going out with another icon
        // than the member saw.
        if (s.iconKind == IconOwner && v.kind != KindAccount) {
            if (resetIcon)
                *resetIcon = true;
            return Fault{"계정 거래에만 본주소유 아이콘 서비스가 가능합니다.", Field::Icon};
        }
    }
    const long long total = serviceCosts(s, rates).total;
    // The balance is compared only when something is checked and the total is positive.
    // payWithPoints picks which balance is compared.
    if ((s.premium || s.tab || s.icon) && total > 0) {
        if (!s.payWithPoints && balances.money < total)
            return Fault{"rez가 부족합니다.", Field::None};
        if (s.payWithPoints && balances.points < total)
            return Fault{
                text::format("부가서비스를 사용할 rezi가 부족합니다.\r\n현재 rezi는 [%lld점]입니다.", balances.points),
                Field::None};
    }
    return std::nullopt;
}

std::string registrationBody(const MemberValues& member, const ItemValues& v, const ServiceValues* services) {
    const bool split = v.splitSale();
    const bool sale = v.sell;
    const ServiceValues none;
    // When services is null, or the item is a purchase, every service flag is off, so each service
    // tag goes out empty.
    const ServiceValues& s = services && sale ? *services : none;
    const bool withServices = services && sale;
    auto hours = [](const std::string& h) { return std::to_string(serviceHours(h)); };

    std::string b;
    // Each value follows its tag directly with no closing tag. That is why textField refuses any
    // text containing a request tag: it would cut the field short.
    auto tag = [&b](const char* name, const std::string& value) {
        b += '<';
        b += name;
        b += '>';
        b += value;
    };
    tag("OTP", member.otp);
    tag("UserID", member.userId);
    // The store number travels only when the item is a sale and the store box is checked.
    tag("Store#", sale && v.store ? member.storeNumber : std::string());
    tag("Type", std::string(1, v.type()));
    tag("ImmediateType", sale && v.immediate ? "1" : "0");
    tag("GameName", text::toCp949(v.game));
    tag("ServerName", text::toCp949(v.server));
    // Kinds 0 to 2 pick one letter each; any other value falls back to the first letter.
    tag("ItemType", std::string(1, "IAM"[v.kind >= 0 && v.kind <= 2 ? v.kind : 0]));
    tag("Title", text::toCp949(v.title));
    tag("Content", text::toCp949(v.description));
    // The price keeps any leading zeros; the other numbers go through numberText, which drops
    // them.
    tag("Price", split ? std::string() : withoutSeparators(v.price));
    tag("TradeComType", "M");
    tag("SellGameMoney", !split && v.kind == KindMoney ? numberText(v.quantity) : std::string());
    tag("PartitionUnit", split ? text::toCp949(v.gameInfo.partitionUnit) : std::string());
    tag("UnitPrice", split ? numberText(v.unitPrice) : std::string());
    tag("RemainUnit", split ? numberText(v.maxQuantity) : std::string());
    tag("SmallestUnit", split ? numberText(v.minQuantity) : std::string());
    tag("ServiceComType", withServices ? (s.payWithPoints ? "P" : "M") : "");
    // Page 0 fills the Main tags and page 1 the Server tags; both stay empty unless premium is
    // checked.
    const bool main = s.premium && s.premiumPage == 0, perServer = s.premium && s.premiumPage == 1;
    tag("MainType", main ? std::to_string(s.premiumRank) : std::string());
    tag("MainTime", main ? hours(s.premiumHours) : std::string());
    tag("ServerType", perServer ? std::to_string(s.premiumRank) : std::string());
    tag("ServerTime", perServer ? hours(s.premiumHours) : std::string());
    tag("ColorType", s.tab ? "1" : "");
    tag("ColorTime", s.tab ? hours(s.tabHours) : std::string());
    tag("IconType", s.icon ? std::string(1, "HIO"[s.iconKind >= 0 && s.iconKind <= 2 ? s.iconKind : 0]) : "");
    tag("IconTime", s.icon ? hours(s.iconHours) : std::string());
    tag("AttachCount", std::to_string(v.attachCount()));
    // An empty result is the size signal for both validateItem and registerItem.
    if (b.size() > kMaxBodyBytes)
        return {};
    return b;
}

std::string titleForQuantity(const ItemValues& v, std::string_view quantity) {
    const std::string words = koreanNumberWords(withoutLeadingZeros(withoutSeparators(quantity)));
    // The words come from the cleaned quantity, while the parentheses repeat the text as typed;
    // %.* is used because a string_view need not end in a null.
    return v.sell ? text::format("[판매] %s (%.*s) %s 팝니다.", words.c_str(), static_cast<int>(quantity.size()),
                                 quantity.data(), v.gameInfo.moneyName.c_str())
                  : text::format("[구매] %s (%.*s) %s 삽니다.", words.c_str(), static_cast<int>(quantity.size()),
                                 quantity.data(), v.gameInfo.moneyName.c_str());
}

// ---------------------------------------------------------------- the form

void RegistrationForm::tell(const Fault& f) {
    m_port.messageBox(f.text);
    // Faults with Field::None, such as balance shortages, show a message without moving the focus.
    if (f.focus != Field::None)
        m_port.focus(f.focus);
}

bool RegistrationForm::chooseIcon(int iconKind) {
    if (iconKind == IconOwner) {
        std::optional<Fault> f;
        // A split sale is tested before the kind, so a split sale of an account still gets the
        // split-sale message.
        if (m_item.splitSale())
            f = Fault{"분할판매에서는 본주소유 아이콘 서비스가 불가능합니다.", Field::Icon};
        else if (m_item.kind != KindAccount)
            f = Fault{"계정 거래에만 본주소유 아이콘 서비스가 가능합니다.", Field::Icon};
        if (f) {
            // The list returns to its first entry, not to the icon chosen before.
            m_services.iconKind = IconH;
            tell(*f);
            return false;
        }
    }
    m_services.iconKind = iconKind;
    return true;
}

bool RegistrationForm::chooseKind(int kind) {
    // While the owner icon is selected, only the account kind is accepted.
    if (m_services.iconKind == IconOwner && kind != KindAccount) {
        tell({"아이콘 서비스에서 본주소유를 선택 하셨습니다.\r\n본주소유 아이콘 서비스는 계정 거래에만 가능합니다.",
              Field::Kind});
        return false;
    }
    if (kind != KindMoney)
        m_item.quantity.clear();
    // Switching into or out of game money clears the title, since a money title is generated by
    // typeQuantity; switching from item to account keeps it.
    if ((kind == KindMoney) != (m_item.kind == KindMoney))
        m_item.title.clear();
    m_item.kind = kind;
    return true;
}

bool RegistrationForm::chooseGame(const std::string& game, const GameInfo& info) {
    m_item.quantity.clear();
    m_item.unitPrice.clear();
    m_item.maxQuantity.clear();
    m_item.minQuantity.clear();
    // A money title names the game's money, so it goes with the game.
    if (m_item.kind == KindMoney)
        m_item.title.clear();
    m_item.game = game;
    m_item.gameInfo = info;
    // The caller uses this flag to ask for the premium waiting time again.
    return m_services.premium;
}

void RegistrationForm::setSplit(bool split) {
    m_item.split = split;
    m_item.quantity.clear();
    m_item.price.clear();
    m_item.title.clear();
    // Turning split on does not check sell, so the owner icon is reset even on a purchase.
    if (split && m_services.iconKind == IconOwner) {
        m_services.iconKind = IconH;
        tell({"분할판매에서는 본주소유 아이콘 서비스가 불가능합니다.", Field::Icon});
    }
}

// Nothing is cleared, so fields entered for the other direction stay in place.
void RegistrationForm::setSell(bool sell) {
    m_item.sell = sell;
}

void RegistrationForm::typeQuantity(const std::string& quantity) {
    m_item.quantity = quantity;
    // Outside a money sale, the quantity is stored but the title is left as the member typed it.
    if (!m_item.splitSale() && m_item.kind == KindMoney)
        m_item.title = titleForQuantity(m_item, quantity);
}

void RegistrationForm::typePrice(const std::string& typed) {
    // The stored text goes in as previous, so a ninth digit leaves the field as it was.
    m_item.price = priceEntry(typed, m_item.price).text;
}

bool RegistrationForm::validate(const ServiceRates& rates, const Balances& balances) {
    std::optional<Fault> f = validateItem(m_item);
    if (!f) {
        bool resetIcon = false;
        // Services are checked only after the item passes, so at most one message is shown.
        f = validateServices(m_item, m_services, rates, balances, &resetIcon);
        if (resetIcon)
            m_services.iconKind = IconH;
    }
    if (f)
        tell(*f);
    return !f;
}

// Game, server, kind and the sale flags survive, ready for a next registration of the same kind;
// only the typed texts, the pictures and the services are reset.
void RegistrationForm::reset() {
    m_item.title.clear();
    m_item.quantity.clear();
    m_item.price.clear();
    m_item.description.clear();
    m_item.unitPrice.clear();
    m_item.minQuantity.clear();
    m_item.maxQuantity.clear();
    for (auto& p : m_item.images)
        p.clear();
    m_services = ServiceValues{};
}

} // namespace brimlo::market
