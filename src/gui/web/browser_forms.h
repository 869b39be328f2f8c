#pragma once

#include "ui/site_pages.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace brimlo::gui {

// Opens site requests in the member's own browser. A browser cannot be
// handed POST data on its command line, so a POST goes through a local page
// whose form posts itself at once; the page is written to a private folder
// (0700, files 0600) and removed when the program ends or, left over by a
// crash, at the next start.
class BrowserForms {
public:
    using Opener = std::function<bool(const QUrl&)>;
    // `folder` empty: "brimlo-forms" in the runtime folder. `opener` empty:
    // the desktop's.
    explicit BrowserForms(QString folder = {}, Opener opener = {});
    ~BrowserForms();
    BrowserForms(const BrowserForms&) = delete;
    BrowserForms& operator=(const BrowserForms&) = delete;

    // Result as the desktop's open call: above 32 opened, else a reason code.
    int open(const ui::PageRequest& request);
    int openUrl(const QUrl& url);

    // The self-posting page for `request` (fields decoded from the CP949
    // form body, HTML-escaped); the browser posts them back as EUC-KR.
    static QString formPage(const ui::PageRequest& request);
    const QString& folder() const { return m_folder; }

private:
    void removeForms();

    QString m_folder;
    Opener m_opener;
};

} // namespace brimlo::gui
