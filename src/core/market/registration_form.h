#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The item registration form as a model: what it lays out, the rules its
// choices follow, its costs, its validation and the request it sends. The
// widgets show it and hand the member's input to it; it speaks back through
// a narrow port (message boxes, focus). All text here is UTF-8; the request
// body alone is CP949.
namespace brimlo::market {

// The fields a message can put the focus on.
enum class Field {
    None,
    Game,
    Server,
    Kind,
    Quantity,
    Title,
    Price,
    Description,
    UnitPrice,
    MaxQuantity,
    MinQuantity,
    PremiumHours,
    TabHours,
    IconHours,
    Icon,
    Image1,
    Image2,
    Image3,
    Count,
};

// Kind list entries.
enum ItemKind { KindItem = 0, KindAccount = 1, KindMoney = 2 };
// Icon list entries; the third is the "본주소유" icon, for accounts only.
enum IconKind { IconH = 0, IconI = 1, IconOwner = 2 };

// What the form needs of the chosen game from the member's game list.
struct GameInfo {
    std::string name;
    std::string moneyName;     // the kind list's third entry, "(%s)" captions
    std::string partitionUnit; // split sales: the unit the server counts in
    std::string unitLabel;     // "%s 당" beside the unit price
};

// The item part, shared with auto registration's entries.
struct ItemValues {
    bool sell = true; // "팝니다", else "삽니다"
    bool split = false, immediate = false, store = false;
    // Empty while the lists show "게임을 등록해 주세요." / "서버를 등록해 주세요.".
    std::string game, server;
    GameInfo gameInfo;
    int kind = KindItem;
    std::string quantity, title, price, description, unitPrice, maxQuantity, minQuantity;
    std::array<std::string, 3> images; // full paths, empty when not chosen

    bool splitSale() const { return sell && split; }
    // 'S' sale, 'D' split sale, 'B' purchase.
    char type() const { return !sell ? 'B' : split ? 'D' : 'S'; }
    int attachCount() const;
};

// The paid services of a sale.
struct ServiceValues {
    bool premium = false;
    int premiumPage = 0; // 0 "팝니다 메인", 1 "서버별 메인"
    int premiumRank = 0; // 0 the first band, 1 the second
    std::string premiumHours = "1";
    bool tab = false;
    std::string tabHours = "1";
    bool icon = false;
    int iconKind = IconH;
    std::string iconHours = "1";
    bool payWithPoints = false; // "rezi", else "rez"
};

// Hourly prices from the service-expense reply.
struct ServiceRates {
    long long m1 = 0, m2 = 0, s1 = 0, s2 = 0, tab = 0, icon = 0;
};

// The member's money ("rez", `Mileage`) and points ("rezi", `SPoint`).
struct Balances {
    long long money = 0;
    long long points = 0;
};

// What the request carries of the member.
struct MemberValues {
    std::string otp, userId, storeNumber; // as received (ASCII)
};

struct Fault {
    std::string text; // as shown, "\r\n" for line breaks
    Field focus = Field::None;
};

// What the form shows, from its values.
struct FormLayout {
    bool services = false;     // the services panel: sales only
    bool saleChecks = false;   // "분할판매", "즉시판매": sales only
    bool storeCheck = false;   // "개인상점에 등록": sales by a member with a store
    bool splitRows = false;    // unit price, maximum and minimum instead of the price
    bool quantityRow = false;  // the game money's quantity
    const char* rankLabels[2]; // "1~3등"/"4~7등" or "1~4등"/"5~8등"
};

// The cost fields' texts.
struct CostTexts {
    std::string premiumRate, premiumHours, premiumCost;
    std::string tabRate, tabHours, tabCost;
    std::string iconRate, iconHours, iconCost;
    std::string total;
};

struct Costs {
    long long premium = 0, tab = 0, icon = 0, total = 0;
};

// The price field while the member types: digits only, leading zeros
// dropped, thousands separated; the caption in number words.
struct PriceEntry {
    std::string text;
    std::string caption; // "(%s 원)", empty for an empty field
};
// `typed` is the field's new text, `previous` what it held before. Nine
// digits or more would not fit the price: the previous text stays.
PriceEntry priceEntry(std::string_view typed, std::string_view previous);

// Hours of a service: a whole number from 1 to 24 in the digits 0-9 only
// ("01" passes, "1a" does not); 0 when not valid.
int serviceHours(std::string_view text);

// The costs of the checked services, from the values, never from a label.
Costs serviceCosts(const ServiceValues& s, const ServiceRates& rates);
CostTexts costTexts(const ServiceValues& s, const ServiceRates& rates);

// The premium band's service type for the waiting-time query: "M1", "M2",
// "S1" or "S2".
const char* premiumServiceType(const ServiceValues& s);

FormLayout formLayout(const ItemValues& v, const ServiceValues& s, bool memberHasStore);

// The longest body the Business frame carries.
inline constexpr std::size_t kMaxBodyBytes = 4086;
// A listing's title and description come back in every search and detail
// reply, which a client reads into 1023 bytes: longer ones would make the
// listing unreadable for everybody. CP949 bytes.
inline constexpr std::size_t kMaxTitleBytes = 100;
inline constexpr std::size_t kMaxContentBytes = 500;

// Steps 1 to 7 of the register button (and of auto registration's add and
// modify): the first fault, or nothing. Also refuses what would corrupt the
// request: text CP949 cannot carry, a value holding a tag of the request,
// numbers that are not digits or are zero.
std::optional<Fault> validateItem(const ItemValues& v);
// Steps 8 and 9 for a sale: hours, the "본주소유" icon, the balance. A
// "본주소유" icon on a kind other than an account stops the registration;
// `resetIcon` then tells the form to return the icon list to its first
// entry.
std::optional<Fault> validateServices(const ItemValues& v, const ServiceValues& s, const ServiceRates& rates,
                                      const Balances& balances, bool* resetIcon);

// The registration request's body (CP949). Services null: auto
// registration's request, every service tag present and empty. Empty when
// the body would not fit the frame (validateItem refuses that first).
std::string registrationBody(const MemberValues& member, const ItemValues& v, const ServiceValues* services);

// The title a typed game-money quantity gives: "[판매] %s (%s) %s 팝니다."
// or "[구매] %s (%s) %s 삽니다.".
std::string titleForQuantity(const ItemValues& v, std::string_view quantity);

// Where the form speaks to the member.
class RegistrationFormPort {
public:
    virtual ~RegistrationFormPort() = default;
    virtual void messageBox(const std::string& text) = 0;
    virtual void focus(Field field) = 0;
};

// The form's rules over its values: what a choice changes, what it refuses.
class RegistrationForm {
public:
    explicit RegistrationForm(RegistrationFormPort& port) : m_port(port) {}

    ItemValues& item() { return m_item; }
    ServiceValues& services() { return m_services; }
    const ItemValues& item() const { return m_item; }
    const ServiceValues& services() const { return m_services; }

    // Each returns whether the choice stands; a refused one leaves the
    // previous value and has told the member why.
    bool chooseIcon(int iconKind);
    bool chooseKind(int kind);
    // Another game (or none): empties what depended on the last one. True
    // when the premium waiting time is to be asked again.
    bool chooseGame(const std::string& game, const GameInfo& info);
    void setSplit(bool split);
    void setSell(bool sell);
    // The member typed a game-money quantity.
    void typeQuantity(const std::string& quantity);
    void typePrice(const std::string& typed);

    // The register button's checks; the first fault is shown and focused.
    bool validate(const ServiceRates& rates, const Balances& balances);
    // After a successful registration.
    void reset();

private:
    void tell(const Fault& f);

    RegistrationFormPort& m_port;
    ItemValues m_item;
    ServiceValues m_services;
};

} // namespace brimlo::market
