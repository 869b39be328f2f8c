/*
 * Turns a site request into something the desktop's default browser can open. A GET address is
 * handed over as it is. A POST body is rewritten as a page of hidden inputs that submits itself,
 * saved in the forms folder and opened as a local file. The constructor clears form files already
 * in that folder and the destructor clears them again, so pages written by open stay until the
 * object goes.
 */
#include "web/browser_forms.h"

#include "text/cp949.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sys/stat.h>

namespace brimlo::gui {

namespace {

// Shell-style results: 31 "no application associated", 5 "access denied".
constexpr int kOpened = 33;
constexpr int kNoApplication = 31;
constexpr int kDenied = 5;

// Decodes %XX escapes and turns '+' into a space, as in a form body; a '%' without two hex digits
// after it stays as it is. For example "a%41+b" gives "aA b", and "50%" gives "50%".
std::string percentDecode(std::string_view in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size()) {
            const auto hex = [](char c) {
                if (c >= '0' && c <= '9')
                    return c - '0';
                if (c >= 'A' && c <= 'F')
                    return c - 'A' + 10;
                if (c >= 'a' && c <= 'f')
                    return c - 'a' + 10;
                return -1;
            };
            const int hi = hex(in[i + 1]);
            const int lo = hex(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += in[i] == '+' ? ' ' : in[i];
    }
    return out;
}

QString defaultFolder() {
    // Falls back to the temporary folder when the platform reports no runtime location.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/brimlo-forms");
}

} // namespace

BrowserForms::BrowserForms(QString folder, Opener opener)
    : m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder)), m_opener(std::move(opener)) {
    if (!m_opener)
        m_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    removeForms();
}

BrowserForms::~BrowserForms() {
    removeForms();
}

void BrowserForms::removeForms() {
    QDir dir(m_folder);
    for (const QString& name : dir.entryList({QStringLiteral("form-*.html")}, QDir::Files))
        dir.remove(name);
}

QString BrowserForms::formPage(const ui::PageRequest& request) {
    QString inputs;
    // Splits the body on '&' and each field at its first '='. A field with no '=' gets an empty
    // value, so "a=1&b" yields inputs a="1" and b="". A trailing '&' leaves rest empty and ends
    // the loop.
    for (std::string_view rest = request.body; !rest.empty();) {
        const std::size_t amp = rest.find('&');
        const std::string_view field = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        const std::size_t eq = field.find('=');
        const QString name = QString::fromStdString(text::fromCp949(percentDecode(field.substr(0, eq))));
        const QString value = eq == std::string_view::npos
                                  ? QString()
                                  : QString::fromStdString(text::fromCp949(percentDecode(field.substr(eq + 1))));
        inputs += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">\n")
                      .arg(name.toHtmlEscaped(), value.toHtmlEscaped());
    }
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Brimlo</title></head>\n"
               "<body onload=\"document.forms[0].submit()\">\n"
               "<form method=\"post\" action=\"%1\" enctype=\"%2\" accept-charset=\"EUC-KR\" target=\"_top\">\n"
               "%3<noscript><input type=\"submit\" value=\"&#xD655;&#xC778;\"></noscript>\n"
               "</form></body></html>\n")
        .arg(QString::fromStdString(request.url).toHtmlEscaped(), QString::fromLatin1(ui::kFormContentType), inputs);
}

int BrowserForms::openUrl(const QUrl& url) {
    return m_opener(url) ? kOpened : kNoApplication;
}

int BrowserForms::open(const ui::PageRequest& request) {
    if (!request.isPost())
        return openUrl(QUrl(QString::fromStdString(request.url)));
    // The folder is made and limited to its owner before any page goes in; if either step fails,
    // no file is written.
    if (!QDir().mkpath(m_folder) || ::chmod(QFile::encodeName(m_folder).constData(), 0700) != 0)
        return kDenied;
    QTemporaryFile file(m_folder + QStringLiteral("/form-XXXXXX.html"));
    // Kept for the browser to read; removed with the others later.
    file.setAutoRemove(false);
    if (!file.open())
        return kDenied;
    // The form fields end up in this file, so only its owner may read or write it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray page = formPage(request).toUtf8();
    // A partly written page is deleted rather than opened.
    if (file.write(page) != page.size() || !file.flush()) {
        file.remove();
        return kDenied;
    }
    // Closed before the browser gets its path, so the whole page is on disk.
    file.close();
    return openUrl(QUrl::fromLocalFile(file.fileName()));
}

} // namespace brimlo::gui
