/*
 * Builds the web requests the program opens and hands them to a PagePort, which shows them in the
 * panel or banner area or opens them in the outside browser. Panel, site and trade pages are form
 * posts to the site root, with each value percent-encoded. A store page is a request with no body
 * and no content type. SitePages normalises its addresses once in the constructor: the site root
 * ends in a slash and the store host ends in none. OpenLink turns a failed open result into a
 * warning text.
 */
#include "ui/site_pages.h"

#include <cstdio>

#ifndef BRIMLO_SITE_ROOT
// Used only when the build defines no value; builtin() adds the trailing slash if it is missing.
#define BRIMLO_SITE_ROOT "http://127.0.0.1:8080/"
#endif
#ifndef BRIMLO_STORE_HOST
#define BRIMLO_STORE_HOST "http://127.0.0.1:8080"
#endif

namespace brimlo::ui {

namespace {

// The unreserved characters of RFC 3986, which pass through unescaped.
bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Every other byte becomes %XX in upper-case hex, so each byte of a CP949 character is escaped on
// its own, e.g. 0xB0 becomes "%B0" and a space "%20". With keepPathMarks, '/' and ':' are kept so
// that a return URL keeps its shape.
std::string encode(std::string_view bytes, bool keepPathMarks) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (unreserved(c) || (keepPathMarks && (c == '/' || c == ':'))) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

// "a" becomes "a/", and an empty root becomes "/".
std::string withSlash(std::string root) {
    if (root.empty() || root.back() != '/')
        root += '/';
    return root;
}

// Removes every trailing slash: "h//" becomes "h".
std::string withoutSlash(std::string host) {
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host;
}

PageRequest formPost(std::string url, std::string body) {
    return PageRequest{std::move(url), std::move(body), kFormContentType};
}

} // namespace

SiteAddresses SiteAddresses::builtin() {
    return {withSlash(BRIMLO_SITE_ROOT), withoutSlash(BRIMLO_STORE_HOST)};
}

std::string percentEncode(std::string_view bytes) {
    return encode(bytes, true);
}

PageRequest panelPageRequest(const SiteAddresses& site, std::string_view cp949UserId, std::string_view otp,
                             std::string_view pageName) {
    return formPost(withSlash(site.siteRoot) + "sol_messenger/sol_main_login_1.jsp",
                    "sUserID=" + percentEncode(cp949UserId) + "&sOTP=" + percentEncode(otp) +
                        "&sPageName=" + percentEncode(pageName));
}

PageRequest sitePageRequest(const SiteAddresses& site, std::string_view returnUrl) {
    return formPost(withSlash(site.siteRoot), "rt_url=" + percentEncode(returnUrl) + "&messenger_yn=Y");
}

PageRequest tradePageRequest(const SiteAddresses& site, std::string_view detailPage, std::string_view tradeNo) {
    // The detail page and the trade number are encoded separately and joined by a literal
    // "?trade_no=", so the rt_url value carries its own query.
    return formPost(withSlash(site.siteRoot),
                    "rt_url=" + percentEncode(detailPage) + "?trade_no=" + percentEncode(tradeNo) + "&messenger_yn=Y");
}

PageRequest storePageRequest(const SiteAddresses& site, std::string_view storeId) {
    // One path segment whatever the server sent: a "/" or ".." in the id
    // must not lead elsewhere on the host.
    std::string segment = encode(storeId, false);
    // encode leaves '.' unescaped, so a lone "." or ".." would still be a path step; escaping the
    // dots keeps it a plain name. A "/" inside the id has already become "%2F".
    if (segment == "." || segment == "..")
        segment = segment == "." ? "%2E" : "%2E%2E";
    return PageRequest{withoutSlash(site.storeHost) + "/" + segment, {}, {}};
}

// OpenLink treats results above 32 as success, so only 0 to 32 reach here; an unlisted code gets
// its number in the text.
std::string hyperlinkFailureReason(int result) {
    switch (result) {
    case 0:
        return "The operating system is out\nof memory or resources.";
    case 2:
        return "The specified file was not found.";
    case 3:
        return "The specified path was not found.";
    case 5:
        return "The operating system denied\naccess to the specified file.";
    case 8:
        return "There was not enough memory to complete the operation.";
    case 11:
        return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case 26:
        return "A sharing violation occurred.";
    case 27:
        return "The filename association is\nincomplete or invalid.";
    case 28:
        return "The DDE transaction could not\nbe completed because the request timed out.";
    case 29:
        return "The DDE transaction failed.";
    case 30:
        return "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
    case 31:
        return "There is no application associated\nwith the given filename extension.";
    case 32:
        return "The specified dynamic-link library was not found.";
    default:
        break;
    }
    char text[64];
    // 64 bytes hold the fixed text plus any int.
    std::snprintf(text, sizeof text, "Unknown Error (%d) occurred.", result);
    return text;
}

SitePages::SitePages(PagePort& port, SiteAddresses site, std::string programDir,
                     std::function<Credentials()> credentials)
    : m_port(port), m_site(std::move(site)), m_programDir(std::move(programDir)),
      m_credentials(std::move(credentials)) {
    // Normalised once, so the request builders' own withSlash and withoutSlash calls change
    // nothing further.
    m_site.siteRoot = withSlash(m_site.siteRoot);
    m_site.storeHost = withoutSlash(m_site.storeHost);
}

void SitePages::OpenPanelPage(std::string_view pageName) {
    // The local wait page fills the panel until the site page replaces it. m_programDir is joined
    // directly, so it must end in a separator.
    m_port.showLocalPage(PageArea::Panel, m_programDir + "HTML/Wait.html");
    // Without a credentials callback, the user id and OTP are sent empty.
    const Credentials c = m_credentials ? m_credentials() : Credentials{};
    m_port.showSitePage(PageArea::Panel, panelPageRequest(m_site, c.cp949UserId, c.otp, pageName));
}

int SitePages::OpenSitePage(std::string_view returnUrl) {
    return m_port.openInBrowser(sitePageRequest(m_site, returnUrl));
}

int SitePages::OpenTradePage(std::string_view detailPage, std::string_view tradeNo) {
    return m_port.openInBrowser(tradePageRequest(m_site, detailPage, tradeNo));
}

int SitePages::OpenStorePage(std::string_view storeId) {
    return m_port.openInBrowser(storePageRequest(m_site, storeId));
}

bool SitePages::OpenLink(std::string_view target) {
    // rfind at position 0 is a prefix test: mailto links go to the desktop handler, and any other
    // target is opened as a return URL through the site.
    const int result =
        target.rfind("mailto", 0) == 0 ? m_port.openWithDesktop(std::string(target)) : OpenSitePage(target);
    if (result > 32)
        return true;
    m_port.warnHyperlinkFailed("Unable to open hyperlink:\n\n" + hyperlinkFailureReason(result));
    return false;
}

void SitePages::showSiteBanner() {
    // siteRoot already ends in a slash here, because the constructor added it.
    m_port.showSitePage(PageArea::Banner, PageRequest{m_site.siteRoot + "sol_messenger/banner.html", {}, {}});
}

} // namespace brimlo::ui
