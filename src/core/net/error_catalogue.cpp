/*
 * Maps numeric failure codes to the UTF-8 descriptions used in error reports. Three constant
 * tables are searched in turn: codes with a full text of their own, codes for a received tag whose
 * delimiter was wrong, and codes for an operation that failed. The last two tables hold only a
 * name, which ErrorText wraps in a fixed template, so a new tag or operation needs just one row.
 */
#include "net/error_catalogue.h"

#include <string_view>

namespace brimlo::net {
namespace {

// One catalogue entry; the view points at a string literal, so it stays valid for the whole run.
struct Row {
    int code;
    std::string_view text;
};

// Texts are the operators' own and are matched by their tools; keep them
// byte for byte, including the double blank of 1002.
constexpr Row kRows[] = {
    {1001, "socket error: WSAStartup, socket, setsockopt, connect에 대한 error"},
    {1002, "send 또는 recv에서  timeout error"},
    {1003, "서버에서 설정해준 횟수만큼 connect 해도 실패함"},
    {1004, "그 밖의 socket error"},
    {1100, "GotoUrl() func 안에서 WebBrowser를 띄우지 못한 경우. ShellExecute() error"},
    {2001, "받은 데이타의 major version이 틀리다."},
    {2002, "받은 데이타의 minor version이 틀리다."},
    {2011, "받은 header size가 HEADER_SIZE(5)가 아니다."},
    {2012, "받은 data size가 header에서 계산한 값과 틀릴 때"},
    {2021, "보낸 data와 실제 보낼 data의 길이가 틀리다."},
    {2023, "녹화 모듈의 ResEvidenceInfo()에서 받은 CAM parameter가 잘못된 경우"},
    {2030, "받은 data parsing 중 erorr가 발생한 경우"},
    {2075, "받은 data의 첫 문자가 '<' 가 아닌 경우"},
    {2076, "받은 data의 Evidence file size가 0보다 작은 경우"},
    {2077, "받은 data의 Delimiter 갯수가 맞지 않은 경우, 또는 마지막까지 '>'가 안나온 경우"},
    {2079, "자동 업데이트 프로그램 실행 에러"},
    {2300, "받은 data의 길이가 너무 길 경우"},
    {2900, "원인 모르는 에러"},
    {2901, "내부 에러"},
    {3001, "먼저 저장된 인증 파일이 서버에 있는 경우"},
    {3010, "TRQ_StartCapture() func error"},
    {3011, "TRQ_StillShotOn() func error"},
    {3012, "TRQ_EVI_Encode_Evi() func error"},
    {3013, "Evidence server connect fail"},
    {3014, "Evidence Server Socket error"},
    {3015, "TRQ_EVI_Upload_Evi() func error"},
    {3016, "인증 파일이 아직 안만들어진 경우"},
    {5000, "serial number를 찾을 수 없다."},
    {5001, "내부 logic 오류 발생"},
    {6000, "SendError() func 에서 BusinessSendMsg() func error"},
    {7001, "Tree에서 item을 선택 하지 않은 경우"},
    {7002, "Tree에서 녹화 가능한 item을 선택하지 않은 경우"},
    {7003, "녹화와 캡춰를 동시에 하는데 캡춰에서 에러가 났을 경우. 이 경우는 녹화만이라도 계속하면 된다."},
    {7004, "중복로그인으로 자동 logout한 경우"},
};

// Tag names as they stand between angle brackets in replies; the message layouts pass 2068 and
// 2071, the rows of their first tags Code and UserID.
constexpr Row kTagRows[] = {
    {2031, "UserName"},     {2032, "VersionOK"},      {2033, "Confidence"},
    {2034, "Mileage"},      {2035, "LastSearchTime"}, {2036, "EvidenceFileSize"},
    {2037, "ConfOK"},       {2038, "Version"},        {2039, "ConfDate"},
    {2040, "AgentIP"},      {2041, "EvidenceIP"},     {2042, "UpdateIP"},
    {2043, "TSAIP"},        {2044, "AgentPort"},      {2045, "EvidencePort"},
    {2046, "UpdatePort"},   {2047, "TSAPort"},        {2048, "IdleTime"},
    {2049, "CycleTime"},    {2050, "MsgDate"},        {2051, "Msg"},
    {2052, "Serial#"},      {2053, "Title"},          {2054, "GameName"},
    {2055, "ServerName"},   {2056, "Category"},       {2057, "Price"},
    {2058, "Name"},         {2059, "Phone"},          {2060, "StillCoordinates"},
    {2061, "IsOldData"},    {2062, "Width"},          {2063, "Height"},
    {2064, "F/S"},          {2065, "StillShot"},      {2066, "StillFullSize"},
    {2067, "EvidenceOK"},   {2068, "Code"},           {2069, "ErrorDate"},
    {2070, "Desc"},         {2071, "UserID"},         {2072, "EndOK"},
    {2073, "BusinessCode"}, {2074, "Duplication"},    {2078, "EventCount"},
};

// 2203 has no row, and 2189 and 2211 both carry OnMenuDecision, so those two codes give the same
// text.
constexpr Row kOperationRows[] = {
    {2180, "SendLoginProc"},
    {2181, "ReqCycle"},
    {2182, "HookStart"},
    {2183, "CaptureStart"},
    {2184, "OnBtnrecstart"},
    {2185, "CaptureEnd"},
    {2186, "CaptureStop"},
    {2187, "CapturePause"},
    {2188, "CaptureResume"},
    {2189, "OnMenuDecision"},
    {2190, "OnMenuAuthCode"},
    {2191, "OnMenuInputAuthCode"},
    {2192, "OnMenuTransfer"},
    {2193, "OnMenuUnderTaking"},
    {2194, "OnMenuComplaint"},
    {2195, "OnCloseComplaintDlg"},
    {2196, "OnHookMessage"},
    {2197, "OnEvidenceFileOver"},
    {2198, "RecvAgentMsg"},
    {2199, "RecvEvidenceMsg"},
    {2200, "OnBtnlogin"},
    {2201, "OnTimer"},
    {2202, "BusinessRecvMsg"},
    {2204, "OnBtnrecstop"},
    {2205, "OnBtnrecpause"},
    {2206, "OnBtnrecresume"},
    {2207, "EncodingAndSendEvidenceFile"},
    {2208, "UpdateTreeCtrl"},
    {2209, "CB_NotifyError"},
    {2210, "BusinessSendEventProc"},
    {2211, "OnMenuDecision"},
    {2212, "BusinessSendAutoRegData"},
    {2213, "SendSearch"},
    {2214, "BusinessSendSearch"},
    {2215, "BusinessSendDetailSearch"},
    {2216, "BusinessSendFavSearch"},
    {2217, "BusinessSendServiceTime"},
    {2218, "OnMenuNote"},
    {2219, "OnCloseNoteDlg"},
};

} // namespace

// No code appears in two tables, so the search order changes no result; a linear scan suffices for
// these few rows.
std::string ErrorText(int code) {
    for (const Row& r : kRows)
        if (r.code == code)
            return std::string(r.text);
    // Example: 2050 matches MsgDate, and the result is the delimiter template with <MsgDate> in
    // its middle.
    for (const Row& r : kTagRows)
        if (r.code == code)
            return "받은 data parsing 중 <" + std::string(r.text) + "> data delimiter가 틀릴 경우";
    // Example: 2198 gives "RecvAgentMsg func error".
    for (const Row& r : kOperationRows)
        if (r.code == code)
            return std::string(r.text) + " func error";
    // Any code without a row, such as 2203 or 0, gets this one fixed text.
    return "잘못들어왔네";
}

} // namespace brimlo::net
