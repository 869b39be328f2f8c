/*
 * Tests the registration form's pure helpers and the RegistrationForm built on them. The helpers
 * cover Korean number words, price regrouping, service hours, item and service validation, costs,
 * layout flags and the request body. validateItem and validateServices return the first fault with
 * its text and focus field, or nothing when the input passes. RegistrationForm.validate shows that
 * text through the port and moves focus there. Most tests walk a table of cases and stream the
 * case name or input into each failure.
 */
#include "market/korean_number.h"
#include "market/registration_form.h"
#include "market_fakes.h"
#include "text/cp949.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brimlo::market {
namespace {

// Digits are named by place within four-digit groups, each non-zero group followed by its group
// word, and leading zeros are skipped. For 25000 the group 2 gives 이만 and 5000 gives 오천, joining
// to 이만오천. A one is still written before its place, so 10 gives 일십. Zero, empty, non-digit and
// over-long input all give an empty string.
TEST(KoreanNumber, WordsByPlaceAndGroup) {
    const struct {
        const char* digits;
        const char* words;
    } cases[] = {
        {"25000", "이만오천"},
        {"1", "일"},
        {"10", "일십"},
        {"3000000", "삼백만"},
        {"12000000", "일천이백만"},
        {"100000001", "일억일"},
        {"100010000", "일억일만"}, // a group of zeros but one writes its word
        {"99999999", "구천구백구십구만구천구백구십구"},
        {"000123", "일백이십삼"},
        {"0", ""},
        {"", ""},
        {"12a", ""},
        {"123456789012345678901", ""}, // beyond 경
    };
    for (const auto& c : cases)
        EXPECT_EQ(koreanNumberWords(c.digits), c.words) << c.digits;
}

// Non-digits and leading zeros are dropped and the rest is regrouped by threes, e.g. 0012a3 gives
// 123. The caption wraps the words in "( … 원)". A ninth digit brings back the previous text. With
// no previous text, as for 100000000, the result is empty. Empty or all-zero input clears both
// fields rather than restoring the previous text.
TEST(PriceEntry, RegroupsDigitsAndKeepsThePreviousTextPastEightDigits) {
    const struct {
        const char* typed;
        const char* previous;
        const char* text;
        const char* caption;
    } cases[] = {
        {"25000", "", "25,000", "(이만오천 원)"},
        {"2,5000", "2,500", "25,000", "(이만오천 원)"},
        {"0012a3", "", "123", "(일백이십삼 원)"},
        {"99,999,999", "", "99,999,999", "(구천구백구십구만구천구백구십구 원)"},
        {"99,999,9990", "99,999,999", "99,999,999", "(구천구백구십구만구천구백구십구 원)"},
        {"100000000", "", "", ""},
        {"", "1,000", "", ""},
        {"000", "", "", ""},
    };
    for (const auto& c : cases) {
        const PriceEntry e = priceEntry(c.typed, c.previous);
        EXPECT_EQ(e.text, c.text) << c.typed;
        EXPECT_EQ(e.caption, c.caption) << c.typed;
    }
}

// Only plain digits are read, leading zeros allowed. A space, a sign, a letter, or a value outside
// 1 to 24 yields 0, so 0 is also the failure value.
TEST(ServiceHours, WholeNumbersFromOneToTwentyFourInDigitsOnly) {
    const struct {
        const char* text;
        int hours;
    } cases[] = {{"1", 1}, {"01", 1}, {"24", 24}, {"0", 0}, {"25", 0}, {"1a", 0}, {"", 0}, {" 1", 0}, {"-1", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(serviceHours(c.text), c.hours) << '"' << c.text << '"';
}

// A valid non-split sale of an item.
ItemValues sale() {
    ItemValues v;
    v.game = "리니지";
    v.server = "바츠";
    v.gameInfo = {"리니지", "아데나", "100만", "100만 아데나"};
    v.title = "집행검 팝니다";
    v.price = "2,000";
    v.description = "깨끗한 물건";
    return v;
}

// 100 per unit times a minimum of 20 is 2,000, exactly the lowest price, so this passes. A minimum
// of 19 gives 1,900 and is refused with a message that has no closing period.
ItemValues splitSale() {
    ItemValues v = sale();
    v.split = true;
    v.kind = KindMoney;
    v.price.clear();
    v.unitPrice = "100";
    v.minQuantity = "20";
    v.maxQuantity = "50";
    return v;
}

TEST(Validation, FirstFaultAndItsFocusInOrder) {
    struct Case {
        const char* name;
        ItemValues form;
        const char* text; // null: passes
        Field focus;
    };
    // Takes the form by value, applies the change and returns the copy, so each case starts from a
    // fresh baseline.
    auto with = [](ItemValues v, auto change) {
        change(v);
        return v;
    };
    const std::vector<Case> cases = {
        {"valid sale", sale(), nullptr, Field::None},
        {"no game",
         with(sale(),
              [](ItemValues& v) {
                  // The title is cleared too, yet the game fault is reported, so the game is
                  // checked before the title.
                  v.game.clear();
                  v.title.clear();
              }),
         "게임을 등록해 주세요.", Field::Game},
        {"no server", with(sale(), [](ItemValues& v) { v.server.clear(); }), "서버를 등록해 주세요.", Field::Server},
        {"money without quantity", with(sale(), [](ItemValues& v) { v.kind = KindMoney; }), "판매수량을 입력해 주세요.",
         Field::Quantity},
        {"money quantity of letters",
         with(sale(),
              [](ItemValues& v) {
                  v.kind = KindMoney;
                  v.quantity = "12x";
              }),
         "판매수량에는 숫자만 입력해 주세요.", Field::Quantity},
        {"money quantity zero",
         with(sale(),
              [](ItemValues& v) {
                  v.kind = KindMoney;
                  // Separators are stripped first, so 0,000 reads as 0 and fails the one-or-more
                  // rule. 3,000,000 in the next case passes.
                  v.quantity = "0,000";
              }),
         "판매수량에는 1 이상의 숫자를 입력해 주세요.", Field::Quantity},
        {"money quantity with separators",
         with(sale(),
              [](ItemValues& v) {
                  v.kind = KindMoney;
                  v.quantity = "3,000,000";
              }),
         nullptr, Field::None},
        {"no title",
         with(sale(),
              [](ItemValues& v) {
                  // Clearing the price as well shows that the title is checked before the price.
                  v.title.clear();
                  v.price.clear();
              }),
         "판매물품을 입력해 주세요.", Field::Title},
        {"title holding a tag", with(sale(), [](ItemValues& v) { v.title = "싸다<Price>100"; }),
         "제목에 사용할 수 없는 문자가 있습니다.", Field::Title},
        {"title CP949 cannot carry", with(sale(), [](ItemValues& v) { v.title = "검 \xF0\x9F\x97\xA1"; }),
         "제목에 사용할 수 없는 문자가 있습니다.", Field::Title},
        {"no price", with(sale(), [](ItemValues& v) { v.price.clear(); }), "판매가격을 입력해 주세요.", Field::Price},
        {"no purchase price",
         with(sale(),
              [](ItemValues& v) {
                  v.sell = false;
                  // A lone comma strips to nothing and counts as no price. A purchase gets its own
                  // wording.
                  v.price = ",";
              }),
         "구매가격을 입력해 주세요.", Field::Price},
        {"1999", with(sale(), [](ItemValues& v) { v.price = "1999"; }), "판매가격은 2,000원 이상입니다.", Field::Price},
        {"purchase 1999",
         with(sale(),
              [](ItemValues& v) {
                  v.sell = false;
                  // 1,999 reads as 1999, one below the 2,000 minimum.
                  v.price = "1,999";
              }),
         "구매가격은 2,000원 이상입니다.", Field::Price},
        {"2000", with(sale(), [](ItemValues& v) { v.price = "2000"; }), nullptr, Field::None},
        {"2050", with(sale(), [](ItemValues& v) { v.price = "2050"; }), "판매가격을 100원 단위로 입력하세요.",
         Field::Price},
        {"purchase 2050",
         with(sale(),
              [](ItemValues& v) {
                  v.sell = false;
                  // 2050 is above the minimum but not a multiple of 100.
                  v.price = "2050";
              }),
         "구매가격을 100원 단위로 입력하세요.", Field::Price},
        {"no description", with(sale(), [](ItemValues& v) { v.description.clear(); }), "상세설명을 입력해 주세요.",
         Field::Description},
        // Title and description come back in every search and detail reply.
        {"description of 501 bytes", with(sale(), [](ItemValues& v) { v.description = std::string(501, 'x'); }),
         "상세설명은 500바이트(한글 250자)까지 입력할 수 있습니다.", Field::Description},
        {"description of 250 Hangul",
         with(sale(),
              [](ItemValues& v) {
                  // 250 Hangul syllables take 500 bytes in CP949 and pass at the limit, although
                  // their UTF-8 form is 750 bytes. 501 ASCII bytes fail, so the length is measured
                  // in CP949.
                  v.description.clear();
                  for (int i = 0; i < 250; ++i)
                      v.description += "가";
              }),
         nullptr, Field::None},
        {"title of 101 bytes", with(sale(), [](ItemValues& v) { v.title = std::string(101, 't'); }),
         "제목은 100바이트(한글 50자)까지 입력할 수 있습니다.", Field::Title},
        {"split 100 x 20", splitSale(), nullptr, Field::None},
        {"split 100 x 19", with(splitSale(), [](ItemValues& v) { v.minQuantity = "19"; }),
         "판매가격은 2,000원 이상입니다", Field::UnitPrice},
        {"split no unit price", with(splitSale(), [](ItemValues& v) { v.unitPrice.clear(); }),
         "판매가격을 입력해 주세요.", Field::UnitPrice},
        // No minimum is no product to check: the minimum's own message.
        {"split no minimum", with(splitSale(), [](ItemValues& v) { v.minQuantity.clear(); }),
         "최소판매수량을 입력해 주세요.", Field::MinQuantity},
        {"split no maximum", with(splitSale(), [](ItemValues& v) { v.maxQuantity.clear(); }),
         "최대판매수량을 입력해 주세요.", Field::MaxQuantity},
        {"split maximum 1", with(splitSale(), [](ItemValues& v) { v.maxQuantity = "1"; }),
         "최대판매수량은 2이상 입니다.", Field::MaxQuantity},
        {"split minimum 0",
         with(splitSale(),
              [](ItemValues& v) {
                  // A minimum of 0 makes the product 0 × 5000 = 0. That is below 2,000, so the
                  // price fault is reported rather than a minimum fault.
                  v.minQuantity = "0";
                  v.unitPrice = "5000";
              }),
         "판매가격은 2,000원 이상입니다", Field::UnitPrice},
        {"split maximum below minimum", with(splitSale(), [](ItemValues& v) { v.maxQuantity = "10"; }),
         "최소판매수량이 최대판매수량 보다 큽니다.", Field::MaxQuantity},
        {"split maximum of letters", with(splitSale(), [](ItemValues& v) { v.maxQuantity = "5O"; }),
         "최대판매수량에는 숫자만 입력해 주세요.", Field::MaxQuantity},
        {"split product past 64 bits",
         with(splitSale(),
              [](ItemValues& v) {
                  // Each product of these 15-digit numbers is about 10^30, beyond 64 bits, and the
                  // case still expects a pass. The next case shows that a 16-digit unit price is
                  // refused as too big.
                  v.unitPrice = "999999999999999";
                  v.minQuantity = "999999999999999";
                  v.maxQuantity = "999999999999999";
              }),
         nullptr, Field::None},
        {"split number too long", with(splitSale(), [](ItemValues& v) { v.unitPrice = "1234567890123456"; }),
         "판매가격의 숫자가 너무 큽니다.", Field::UnitPrice},
    };
    // A null text means no fault is expected. ASSERT_TRUE ends the test before f is dereferenced
    // when a fault is missing.
    for (const Case& c : cases) {
        const auto f = validateItem(c.form);
        if (!c.text) {
            EXPECT_FALSE(f) << c.name << ": " << (f ? f->text : "");
            continue;
        }
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(f->text, c.text) << c.name;
        EXPECT_EQ(f->focus, c.focus) << c.name;
    }
}

TEST(Validation, ServicesHoursIconAndBalances) {
    // From the cases below: page 0 rank 0 costs 100 an hour, page 1 rank 0 costs 60 and page 1
    // rank 1 costs 40. The tab costs 30 and the icon 20. Balances are rez first and rezi second.
    const ServiceRates rates{100, 80, 60, 40, 30, 20};
    struct Case {
        const char* name;
        ServiceValues services;
        Balances balances;
        int kind;
        const char* text;
        Field focus;
        bool resetIcon;
    };
    auto s = [](auto change) {
        ServiceValues v;
        change(v);
        return v;
    };
    // The shared hour-range text, prefixed with each service's own name.
    const char* hours = "의 신청시간이 잘못되었습니다.\r\n신청시간은 최소 1시간, 최대 24 시간 까지 입니다";
    const std::string premiumText = std::string("프리미엄 서비스") + hours;
    const std::string tabText = std::string("탭색 서비스") + hours;
    const std::string iconText = std::string("아이콘 서비스") + hours;
    const std::vector<Case> cases = {
        {"none", ServiceValues{}, {0, 0}, KindItem, nullptr, Field::None, false},
        {"premium 0",
         s([](ServiceValues& v) {
             v.premium = true;
             // 0 hours is below the one-hour minimum.
             v.premiumHours = "0";
         }),
         {1000, 0},
         KindItem,
         premiumText.c_str(),
         Field::PremiumHours,
         false},
        {"premium 25",
         s([](ServiceValues& v) {
             v.premium = true;
             v.premiumHours = "25";
         }),
         {1000, 0},
         KindItem,
         premiumText.c_str(),
         Field::PremiumHours,
         false},
        {"tab 1a",
         s([](ServiceValues& v) {
             v.tab = true;
             v.tabHours = "1a";
         }),
         {1000, 0},
         KindItem,
         tabText.c_str(),
         Field::TabHours,
         false},
        {"icon empty",
         s([](ServiceValues& v) {
             v.icon = true;
             // An empty hour field fails like an out-of-range one.
             v.iconHours = "";
         }),
         {1000, 0},
         KindItem,
         iconText.c_str(),
         Field::IconHours,
         false},
        {"premium 01 and 24",
         s([](ServiceValues& v) {
             v.premium = true;
             // "01" and "24" are accepted at both ends of the range.
             v.premiumHours = "01";
             v.tab = true;
             v.tabHours = "24";
         }),
         {1000, 0},
         KindItem,
         nullptr,
         Field::None,
         false},
        {"owner icon on an item",
         s([](ServiceValues& v) {
             v.icon = true;
             // Besides the fault, the reset flag is set. RegistrationForm uses this flag to return
             // the icon list to its first entry, as FormRules shows.
             v.iconKind = IconOwner;
         }),
         {1000, 0},
         KindItem,
         "계정 거래에만 본주소유 아이콘 서비스가 가능합니다.",
         Field::Icon,
         true},
        {"owner icon on an account",
         s([](ServiceValues& v) {
             v.icon = true;
             v.iconKind = IconOwner;
         }),
         {1000, 0},
         KindAccount,
         nullptr,
         Field::None,
         false},
        // 2 h of M1 (200) + 3 h of the tab (90) = 290.
        {"rez short",
         s([](ServiceValues& v) {
             v.premium = true;
             v.premiumHours = "2";
             v.tab = true;
             v.tabHours = "3";
         }),
         {289, 99999},
         KindItem,
         "rez가 부족합니다.",
         Field::None,
         false},
        {"rez exact",
         s([](ServiceValues& v) {
             // A balance equal to the 290 cost passes, and the rezi balance of 0 does not matter
             // without points.
             v.premium = true;
             v.premiumHours = "2";
             v.tab = true;
             v.tabHours = "3";
         }),
         {290, 0},
         KindItem,
         nullptr,
         Field::None,
         false},
        {"rezi short",
         s([](ServiceValues& v) {
             v.premium = true;
             v.premiumPage = 1;
             v.premiumRank = 1;
             v.premiumHours = "5";
             // Page 1 rank 1 costs 40 an hour, so 5 hours cost 200 points. 199 is one short, and
             // the message quotes the current balance.
             v.payWithPoints = true;
         }),
         {99999, 199},
         KindItem,
         "부가서비스를 사용할 rezi가 부족합니다.\r\n현재 rezi는 [199점]입니다.",
         Field::None,
         false},
        {"rezi exact (5 h of S2)",
         s([](ServiceValues& v) {
             v.premium = true;
             v.premiumPage = 1;
             v.premiumRank = 1;
             v.premiumHours = "5";
             v.payWithPoints = true;
         }),
         {0, 200},
         KindItem,
         nullptr,
         Field::None,
         false},
    };
    for (const Case& c : cases) {
        ItemValues item = sale();
        item.kind = c.kind;
        // Reset starts false in every case, so a true value can only come from this call.
        bool reset = false;
        const auto f = validateServices(item, c.services, rates, c.balances, &reset);
        EXPECT_EQ(reset, c.resetIcon) << c.name;
        if (!c.text) {
            EXPECT_FALSE(f) << c.name << ": " << (f ? f->text : "");
            continue;
        }
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(f->text, c.text) << c.name;
        EXPECT_EQ(f->focus, c.focus) << c.name;
    }
    // A purchase books nothing, whatever the panel held.
    ItemValues purchase = sale();
    purchase.sell = false;
    ServiceValues premium;
    premium.premium = true;
    premium.premiumHours = "99";
    // 99 hours would fail for a sale, but a purchase passes. The reset flag pointer may be null
    // here.
    EXPECT_FALSE(validateServices(purchase, premium, rates, {}, nullptr));
}

TEST(Costs, FromValuesWithTheirTexts) {
    const ServiceRates rates{100, 80, 60, 40, 30, 20};
    ServiceValues s;
    // With nothing booked, each text is just its unit, with no number. The premium rate shows the
    // page 0 rank 0 rate of 100.
    CostTexts t = costTexts(s, rates);
    EXPECT_EQ(t.total, "원");
    EXPECT_EQ(t.premiumHours, "시간");
    EXPECT_EQ(t.premiumCost, "원");
    EXPECT_EQ(t.premiumRate, "(시간당 100원)");
    s.premium = true;
    s.premiumPage = 1;
    s.premiumHours = "3";
    s.icon = true;
    s.iconHours = "24";
    t = costTexts(s, rates);
    // Page 1 gives 60 an hour, so 3 hours cost 180. 24 icon hours at 20 cost 480. The tab is off,
    // so the total is 180 + 480 = 660.
    EXPECT_EQ(t.premiumRate, "(시간당 60원)");
    EXPECT_EQ(t.premiumHours, "3 시간");
    EXPECT_EQ(t.premiumCost, "180 원");
    EXPECT_EQ(t.iconCost, "480 원");
    EXPECT_EQ(t.tabCost, "원");
    EXPECT_EQ(t.total, "660 원");
    EXPECT_STREQ(premiumServiceType(s), "S1");
    // Rates from the server cannot wrap the total around.
    const ServiceRates huge{0, 0, 0, 0, LLONG_MAX / 2, LLONG_MAX / 2};
    s.tab = true;
    EXPECT_EQ(serviceCosts(s, huge).total, LLONG_MAX);
}

TEST(Layout, FollowsSaleSplitKindAndStore) {
    ItemValues v = sale();
    ServiceValues s;
    FormLayout l = formLayout(v, s, false);
    EXPECT_TRUE(l.services);
    EXPECT_FALSE(l.storeCheck);
    EXPECT_FALSE(l.splitRows);
    EXPECT_FALSE(l.quantityRow);
    // The rank labels follow premiumPage; on page 1 they become 1~4등 and 5~8등.
    EXPECT_STREQ(l.rankLabels[1], "4~7등");
    // The store check appears only when the third argument is true.
    EXPECT_TRUE(formLayout(v, s, true).storeCheck);
    v.kind = KindMoney;
    // Money shows the quantity row. Split replaces it with the split rows, and a purchase brings
    // it back while hiding services and the store check.
    EXPECT_TRUE(formLayout(v, s, true).quantityRow);
    v.split = true;
    l = formLayout(v, s, true);
    EXPECT_TRUE(l.splitRows);
    EXPECT_FALSE(l.quantityRow);
    v.sell = false; // a purchase is never split
    s.premiumPage = 1;
    l = formLayout(v, s, true);
    EXPECT_FALSE(l.services);
    EXPECT_FALSE(l.storeCheck);
    EXPECT_FALSE(l.splitRows);
    EXPECT_TRUE(l.quantityRow);
    EXPECT_STREQ(l.rankLabels[0], "1~4등");
    EXPECT_STREQ(l.rankLabels[1], "5~8등");
}

using FormPort = test::FakeFormPort;

TEST(FormRules, IconKindGameSplitAndQuantity) {
    FormPort port;
    RegistrationForm form(port);
    form.item() = sale();

    // The owner icon is for accounts, never on a split sale.
    EXPECT_FALSE(form.chooseIcon(IconOwner));
    EXPECT_EQ(port.boxes.back(), "계정 거래에만 본주소유 아이콘 서비스가 가능합니다.");
    EXPECT_EQ(form.services().iconKind, IconH);
    ASSERT_TRUE(form.chooseKind(KindAccount));
    EXPECT_TRUE(form.chooseIcon(IconOwner));
    // With the owner icon an item cannot be chosen again.
    EXPECT_FALSE(form.chooseKind(KindItem));
    EXPECT_EQ(port.boxes.back(),
              "아이콘 서비스에서 본주소유를 선택 하셨습니다.\r\n본주소유 아이콘 서비스는 계정 거래에만 가능합니다.");
    EXPECT_EQ(form.item().kind, KindAccount);
    form.item().split = true;
    // Split blocks the owner icon even on an account.
    EXPECT_FALSE(form.chooseIcon(IconOwner));
    EXPECT_EQ(port.boxes.back(), "분할판매에서는 본주소유 아이콘 서비스가 불가능합니다.");
    form.item().split = false;

    // Money: the quantity writes the title; leaving money empties it.
    form.item().title = "계정 팝니다";
    // Choosing money empties the title. After that, typeQuantity writes the title from the words,
    // the quantity as typed and the game's money name, in sale or purchase wording.
    ASSERT_TRUE(form.chooseKind(KindMoney));
    EXPECT_EQ(form.item().title, "");
    form.typeQuantity("3,000,000");
    EXPECT_EQ(form.item().title, "[판매] 삼백만 (3,000,000) 아데나 팝니다.");
    form.setSell(false);
    form.typeQuantity("12000000");
    EXPECT_EQ(form.item().title, "[구매] 일천이백만 (12000000) 아데나 삽니다.");
    // Leaving money empties both the quantity and the title it wrote.
    ASSERT_TRUE(form.chooseKind(KindItem));
    EXPECT_EQ(form.item().quantity, "");
    EXPECT_EQ(form.item().title, "");

    // Another game empties what depended on the last one; premium asks again.
    form.setSell(true);
    form.item().unitPrice = "100";
    form.item().maxQuantity = "5";
    form.item().title = "집행검";
    // With premium off, chooseGame returns false; after premium is turned on it returns true.
    // Either way it clears the split fields that depend on the game.
    EXPECT_FALSE(form.chooseGame("바람", {"바람", "전", "1만", "1만 전"}));
    EXPECT_EQ(form.item().unitPrice, "");
    EXPECT_EQ(form.item().maxQuantity, "");
    EXPECT_EQ(form.item().title, "집행검") << "an item keeps its title";
    form.services().premium = true;
    EXPECT_TRUE(form.chooseGame("리니지", sale().gameInfo));

    // The split box empties quantity, price and title.
    form.item().price = "2,000";
    // Setting split also empties price and title, so a split sale starts from the unit fields.
    form.setSplit(true);
    EXPECT_EQ(form.item().price, "");
    EXPECT_EQ(form.item().title, "");

    // Price typing keeps to eight digits.
    form.setSplit(false);
    form.typePrice("12345678");
    EXPECT_EQ(form.item().price, "12,345,678");
    // The ninth digit is dropped by keeping the previous text, as priceEntry does.
    form.typePrice("12,345,6789");
    EXPECT_EQ(form.item().price, "12,345,678");
}

TEST(FormRules, ValidateTellsAndFocusesTheFirstFaultAndResetClears) {
    FormPort port;
    RegistrationForm form(port);
    form.item() = sale();
    form.item().price = "1999";
    // Called with empty rates and balances.
    EXPECT_FALSE(form.validate({}, {}));
    EXPECT_EQ(port.boxes, std::vector<std::string>{"판매가격은 2,000원 이상입니다."});
    EXPECT_EQ(port.focused, std::vector<Field>{Field::Price});

    form.item().price = "2,000";
    form.services().icon = true;
    // Set directly, without chooseIcon's rules. validate refuses it and resets the kind, so the
    // next call passes.
    form.services().iconKind = IconOwner; // past the selection rules
    EXPECT_FALSE(form.validate({}, {}));
    EXPECT_EQ(form.services().iconKind, IconH) << "the icon list returns to its first entry";
    EXPECT_TRUE(form.validate({}, {}));

    form.item().images[1] = "/tmp/a.gif";
    form.services().premium = true;
    form.services().premiumPage = 1;
    form.services().tabHours = "7";
    // Reset clears the item's title and images and restores the service defaults: premium off,
    // page 0 and tab hours "1". It keeps the game and server.
    form.reset();
    EXPECT_EQ(form.item().title, "");
    EXPECT_EQ(form.item().images[1], "");
    EXPECT_EQ(form.item().game, "리니지") << "the game and server stay";
    EXPECT_FALSE(form.services().premium);
    EXPECT_EQ(form.services().premiumPage, 0);
    EXPECT_EQ(form.services().tabHours, "1");
}

TEST(RequestBody, SaleWithServicesAndStorePurchaseAndSplit) {
    // OTP, user id and store number, in that order in the body.
    const MemberValues member{"OTP9", "kim", "ST001"};
    ItemValues v = sale();
    v.store = true;
    v.immediate = true;
    v.images = {"/p/a.gif", "", "/p/c.jpg"};
    ServiceValues s;
    s.premium = true;
    s.premiumRank = 1;
    s.premiumHours = "03";
    s.tab = true;
    s.tabHours = "2";
    s.icon = true;
    s.iconKind = IconI;
    s.iconHours = "24";
    s.payWithPoints = true;
    // Tags come in a fixed order, each value right after its tag with no closing tag. 2,000 is
    // sent as 2000 and "03" hours as 3. AttachCount counts only the non-empty image paths, here 2.
    // With payWithPoints set, ServiceComType is P.
    EXPECT_EQ(registrationBody(member, v, &s),
              text::toCp949("<OTP>OTP9<UserID>kim<Store#>ST001<Type>S<ImmediateType>1<GameName>리니지<ServerName>바츠"
                            "<ItemType>I<Title>집행검 팝니다<Content>깨끗한 물건<Price>2000<TradeComType>M"
                            "<SellGameMoney><PartitionUnit><UnitPrice><RemainUnit><SmallestUnit><ServiceComType>P"
                            "<MainType>1<MainTime>3<ServerType><ServerTime><ColorType>1<ColorTime>2<IconType>I"
                            "<IconTime>24<AttachCount>2"));

    // A purchase: no store, no immediate sale, every service tag empty.
    v.sell = false;
    v.kind = KindMoney;
    // The quantity 0,300 is sent as 300 under SellGameMoney, and the money kind gives ItemType M.
    v.quantity = "0,300";
    v.images = {};
    EXPECT_EQ(registrationBody(member, v, &s),
              text::toCp949("<OTP>OTP9<UserID>kim<Store#><Type>B<ImmediateType>0<GameName>리니지<ServerName>바츠"
                            "<ItemType>M<Title>집행검 팝니다<Content>깨끗한 물건<Price>2000<TradeComType>M"
                            "<SellGameMoney>300<PartitionUnit><UnitPrice><RemainUnit><SmallestUnit><ServiceComType>"
                            "<MainType><MainTime><ServerType><ServerTime><ColorType><ColorTime><IconType>"
                            "<IconTime><AttachCount>0"));

    // A split sale (auto registration's request: no services at all).
    ItemValues d = splitSale();
    // 0,100 is sent as 100 and 1,000 as 1000. PartitionUnit comes from the game info and
    // SmallestUnit from the minimum. A null services pointer leaves every service tag empty.
    d.unitPrice = "0,100";
    d.maxQuantity = "1,000";
    EXPECT_EQ(registrationBody(member, d, nullptr),
              text::toCp949("<OTP>OTP9<UserID>kim<Store#><Type>D<ImmediateType>0<GameName>리니지<ServerName>바츠"
                            "<ItemType>M<Title>집행검 팝니다<Content>깨끗한 물건<Price><TradeComType>M"
                            "<SellGameMoney><PartitionUnit>100만<UnitPrice>100<RemainUnit>1000<SmallestUnit>20"
                            "<ServiceComType><MainType><MainTime><ServerType><ServerTime><ColorType><ColorTime>"
                            "<IconType><IconTime><AttachCount>0"));
}

} // namespace
} // namespace brimlo::market
