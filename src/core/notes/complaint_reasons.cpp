/*
 * Fixed lists of complaint reasons per trade table, with two rules tied to them: which reasons
 * cancel a trade, and the step number a complaint is filed under. Tables 1 to 4 are the seller's
 * and 5 to 8 the buyer's; tables 2 and 3 share one list, as do 6 and 7.
 */
#include "notes/complaint_reasons.h"

namespace brimlo::notes {

namespace {

// Seller: first step, second step (tables 2 and 3), third step.
const std::vector<std::string> kSell1{
    "문제가 발생하여 거래를 할수 없습니다.",
    "이미 판매한 물품입니다.",
    "기타 다른 사유로 상담을 원합니다.",
};
const std::vector<std::string> kSell2{
    "구매자와 연락이 안됩니다.",
    "이미 판매된 물품입니다.",
    "가격을 잘못 올렸습니다.",
    "거래시간이 맞지 않습니다. 취소를 원합니다.",
    "물품을 전달하였으나, 구매자는 못 받았다고 합니다.",
    "거래할 물품의 일부 혹은 전부가 사려졌습니다.",
    "인증이 되지 않습니다.",
    "동영상캡쳐가 되지 않습니다.",
    "기타  다른 사유로 상담을 원합니다.",
};
const std::vector<std::string> kSell3{
    "구매자가 인수확인을 하지 않습니다.",
    "구매자가 물품의 일부 혹흔 전체를 전달받지 못하였다고 합니다.",
    "구매자가 물품의 일부 혹은 전제가 사라졌다고 합니다.",
    "구매자가 해킹아이템으로 인하여 계정블럭을 당하였다고 합니다.",
    "기타 다른 사유로 상담을 원합니다.",
};
// Buyer: first step, second step (tables 6 and 7), third step.
const std::vector<std::string> kBuy1{
    "문제가 발생하여 거래를 할수 없습니다.",
    "현재 입금을 할수 없습니다.",
    "기타 다른 사유로 상담을 원합니다.",
};
const std::vector<std::string> kBuy2{
    "판매자와 연락이 안됩니다.",
    "이미 구입한 물품입니다.",
    "물품이 게시판에 기재된 내용과 서로 다릅니다.",
    "물품의 일부를 전달받지 못하였습니다.",
    "해킹한 아이템 또는 복사된 아이템을 구입하였습니다.",
    "판매자가 물품이 없다고 합니다.",
    "계정거래에 문제가 발생하였습니다.",
    "인증이 되지 않습니다.",
    "동영상캡쳐가 되지 않습니다.",
};
const std::vector<std::string> kBuy3{
    "물품의 일부 혹은 전부를 전달받지 못하였습니다.",
    "해킹한 아이템 또는 복사된 아이템을 구입하였습니다.",
    "판매자로부터 물품을 전달받지 못하였습니다.",
    "계정거래에 문제가 발생하였습니다.",
};
// Returned for any unknown table, so complaintReasons always yields a list, empty when the table
// is unknown.
const std::vector<std::string> kNone;

} // namespace

const std::vector<std::string>& complaintReasons(int table) {
    switch (table) {
    case 1:
        return kSell1;
    case 2:
    case 3:
        return kSell2;
    case 4:
        return kSell3;
    case 5:
        return kBuy1;
    case 6:
    case 7:
        return kBuy2;
    case 8:
        return kBuy3;
    default:
        return kNone;
    }
}

bool cancelsTrade(int table, int position) {
    // Example: table 5, position 2 cancels; table 2, position 1 does not, since only the first
    // step's lists cancel.
    return (table == 1 || table == 5) && (position == 1 || position == 2);
}

// The step goes into a complaint body as <Step1>, next to the reason's position as <Step2>.
int complaintStep(int table) {
    switch (table) {
    case 1:
    case 5:
        return 20;
    case 2:
    case 3:
    case 6:
    case 7:
        return 30;
    case 4:
    case 8:
        return 40;
    default:
        return 0;
    }
}

} // namespace brimlo::notes
