#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace brimlo::ui {

enum class PageArea {
    Banner, // the banner browser control
    Panel,  // the main panel's browser control
};

// One request for a page, complete: the port only shows it. `body` holds the
// form's CP949 bytes (no terminating zero) for a POST, nothing for a GET.
struct PageRequest {
    std::string url;
    std::string body;
    std::string contentType;
    bool isPost() const { return !body.empty(); }
    bool operator==(const PageRequest&) const = default;
};

// The view's two browser controls, the member's browser and the desktop.
class PagePort {
public:
    virtual ~PagePort() = default;
    // A local page: the full path of a file below the program's HTML folder.
    virtual void showLocalPage(PageArea area, const std::string& filePath) = 0;
    // A page of the site in one of the view's controls.
    virtual void showSitePage(PageArea area, const PageRequest& request) = 0;
    // A new window of the member's browser. Like the desktop's own open
    // call, the result is above 32 on success, else a reason code (see
    // hyperlinkFailureReason).
    virtual int openInBrowser(const PageRequest& request) = 0;
    // Hands an address (a "mailto" link) to the desktop; result as above.
    virtual int openWithDesktop(const std::string& url) = 0;
    // A link could not be opened: warning beep and a box with `utf8Text`.
    virtual void warnHyperlinkFailed(const std::string& utf8Text) = 0;
};

// Where the site lives: the root (ending in "/"), and the host of the
// members' stores (no "/" at the end).
struct SiteAddresses {
    std::string siteRoot;
    std::string storeHost;
    // The addresses the build was configured with (BRIMLO_SITE_ROOT,
    // BRIMLO_STORE_HOST).
    static SiteAddresses builtin();
};

inline constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

// Percent-encodes every byte but the unreserved ones and "/" and ":", so a
// value can never add a field or end one early, while IDs of letters and
// digits and the return addresses (relative paths, the root itself) go out
// byte for byte.
std::string percentEncode(std::string_view bytes);

PageRequest panelPageRequest(const SiteAddresses& site, std::string_view cp949UserId, std::string_view otp,
                             std::string_view pageName);
PageRequest sitePageRequest(const SiteAddresses& site, std::string_view returnUrl);
PageRequest tradePageRequest(const SiteAddresses& site, std::string_view detailPage, std::string_view tradeNo);
PageRequest storePageRequest(const SiteAddresses& site, std::string_view storeId);

// The text after "Unable to open hyperlink:\n\n" for an open result of 32
// or less.
std::string hyperlinkFailureReason(int result);

// Return addresses of the site pages opened in the member's browser.
namespace returnUrl {
inline constexpr const char* MyPage = "../mypage/mypage_main.jsp";
inline constexpr const char* EditPersonalData = "../mypage/mypage_myinfo_sub02.jsp";
inline constexpr const char* CustomerCentre = "../consult/consult_main.jsp";
inline constexpr const char* Account = "../mypage/mypage_account_sub01.jsp";
inline constexpr const char* PersonalData = "../mypage/mypage_myinfo_sub01.jsp";
inline constexpr const char* Messages = "../mypage/mypage_message01_list.jsp";
inline constexpr const char* Membership = "../membership/membership_adduce.jsp";
inline constexpr const char* SellDetail = "../sell/sell_detail.jsp";
inline constexpr const char* BuyDetail = "../buy/buy_detail.jsp";
} // namespace returnUrl

// The site pages of the view: every request is built here and handed to the
// port as it is to be shown.
class SitePages {
public:
    struct Credentials {
        std::string cp949UserId;
        std::string otp;
    };
    SitePages(PagePort& port, SiteAddresses site, std::string programDir, std::function<Credentials()> credentials);

    // The wait page, then the login bridge posting the member's ID, OTP and
    // `pageName`.
    void OpenPanelPage(std::string_view pageName);
    // The site's redirect entry in the member's browser. Results as the port's.
    int OpenSitePage(std::string_view returnUrl);
    int OpenTradePage(std::string_view detailPage, std::string_view tradeNo);
    int OpenStorePage(std::string_view storeId);
    // The site home: the root as its own return address.
    int OpenSiteHome() { return OpenSitePage(m_site.siteRoot); }
    // A hyperlink of the view: "mailto" through the desktop, anything else
    // through the site's redirect. True when it opened (the link is then
    // shown as visited).
    bool OpenLink(std::string_view target);
    // The banner after login.
    void showSiteBanner();

    const SiteAddresses& site() const { return m_site; }

private:
    PagePort& m_port;
    SiteAddresses m_site;
    std::string m_programDir;
    std::function<Credentials()> m_credentials;
};

} // namespace brimlo::ui
