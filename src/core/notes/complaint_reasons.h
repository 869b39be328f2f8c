#pragma once

#include <string>
#include <vector>

namespace brimlo::notes {

// The warning the content box shows instead of the member's text while a
// reason that cancels the trade is chosen.
inline constexpr const char* kAutoCancelWarning =
    "거래가 자동 취소됩니다.\r\n\r\n취소시에는 회원님에게 거부거래 1회 및 신용도 점수가 하락됩니다.";

// The reasons a complaint about a trade of `table` (1 to 8) offers, in list
// order, UTF-8. The server files complaints by these titles, so they stay
// exactly as the site spells them. Empty for any other table.
const std::vector<std::string>& complaintReasons(int table);

// Whether reason `position` (from 1) of `table` cancels the trade: the first
// two reasons of a trade's first step, on either side.
bool cancelsTrade(int table, int position);

// The trade's step as the complaint category: 20, 30 or 40; 0 outside 1 to 8.
int complaintStep(int table);

} // namespace brimlo::notes
