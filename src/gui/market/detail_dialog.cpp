/*
 * Builds the listing detail window from a DetailView and its DetailPictures: a column of caption
 * and value labels, the grade image, the content box, three picture frames, the services table and
 * the buttons. Every position is in dialog units from m_units, so the layout follows the dialog
 * font. Each block below the labels is placed from the running y, so a skipped row moves
 * everything under it up. The request and store buttons only emit signals, leaving the pages to
 * whoever connects them. Once shown, and only when tracing is on, the visible buttons report where
 * they are on screen.
 */
#include "market/detail_dialog.h"

#include "common/qt_text.h"
#include "common/ui_trace.h"

#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <string_view>

namespace brimlo::gui {

namespace {

// Converts to QString and turns every "\r\n" into "\n" before the text reaches a label or the
// content box.
QString shown(const std::string& utf8) {
    return fromUtf8(utf8).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Decodes a picture at the size it is shown rather than at its own: a
// 6000 x 4000 JPEG in a small frame costs the frame, not 96 MB.
QPixmap scaledPicture(const QString& path, QSize frame) {
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a rotated photo shows upright.
    reader.setAutoTransform(true);
    // size() reads only the header; when it is invalid the picture is read at its own size.
    const QSize size = reader.size();
    // Only shrinks: a picture already inside the frame keeps its size. A 6000 x 4000 picture in a
    // 200 x 150 frame is read at 200 x 133.
    if (size.isValid() && (size.width() > frame.width() || size.height() > frame.height()))
        reader.setScaledSize(size.scaled(frame, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    // An unreadable file gives an empty pixmap, leaving its frame blank.
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

DetailDialog::DetailDialog(const market::DetailView& v, const market::DetailPictures& pictures,
                           const QString& programDir, QWidget* parent)
    : QDialog(parent), m_units(font()) {
    const DialogUnits& u = m_units;
    setObjectName(QStringLiteral("detail"));
    setWindowTitle(QString::fromUtf8(market::kDetailTitle));

    // Each name becomes its value label's object name, which field() looks up.
    const struct {
        const char* name;
        const char* caption;
        std::string value;
    } rows[] = {
        {"gameServer", "게임/서버", v.gameServer}, {"serial", "물품번호", v.serial}, {"kind", "물품종류", v.kind},
        {"saleType", "판매방식", v.saleType},      {"price", "가격", v.price},       {"quantity", "수량", v.quantity},
        {"created", "등록일시", v.created},        {"title", "제목", v.title},
    };
    // Starts at 6 and grows by 12 per shown row: eight rows end at 102, seven at 90.
    int y = 6;
    for (const auto& r : rows) {
        // A split sale's quantity line; nothing to show for the others.
        if (r.value.empty() && std::string_view(r.name) == "quantity")
            continue;
        auto* caption = new QLabel(QString::fromUtf8(r.caption), this);
        caption->setGeometry(u.rect(6, y, 40, 10));
        auto* value = new QLabel(shown(r.value), this);
        value->setObjectName(QString::fromLatin1(r.name));
        // Plain text, so listing text is never read as markup.
        value->setTextFormat(Qt::PlainText);
        value->setGeometry(u.rect(48, y, 170, 10));
        y += 12;
    }
    auto* grade = new QLabel(this);
    grade->setObjectName(QStringLiteral("confidence"));
    grade->setGeometry(u.rect(226, 6, 96, 20));
    // Only grades 1 to 6 have an image; any other value leaves the label empty.
    if (v.confidence >= 1 && v.confidence <= 6)
        grade->setPixmap(QPixmap(programDir + QStringLiteral("Images/grade_%1.png").arg(v.confidence)));

    m_content = new QPlainTextEdit(shown(v.content), this);
    m_content->setReadOnly(true);
    m_content->setGeometry(u.rect(6, y + 2, 318, 60));

    // The content box starts at y + 2 and is 60 high, so it ends at y + 62; the pictures start 4
    // units below.
    const int picturesY = y + 66;
    for (int i = 0; i < 3; ++i) {
        m_pictures[i] = new QLabel(this);
        m_pictures[i]->setObjectName(QStringLiteral("picture%1").arg(i + 1));
        m_pictures[i]->setFrameShape(QFrame::Box);
        m_pictures[i]->setAlignment(Qt::AlignCenter);
        m_pictures[i]->setGeometry(u.rect(6 + i * 108, picturesY, 102, 76));
        // The geometry is set first so contentsRect() gives the frame's inner size to decode at.
        if (!pictures.files[i].empty())
            m_pictures[i]->setPixmap(scaledPicture(QString::fromStdString(pictures.files[i].string()),
                                                   m_pictures[i]->contentsRect().size()));
    }

    // One row per service line, four columns matching the cells filled below.
    m_services = new QTableWidget(static_cast<int>(v.services.size()), 4, this);
    m_services->setObjectName(QStringLiteral("services"));
    m_services->setHorizontalHeaderLabels(
        {QStringLiteral("서비스"), QStringLiteral("시간"), QStringLiteral("상태"), QStringLiteral("남은시간")});
    m_services->verticalHeader()->hide();
    m_services->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_services->setGeometry(u.rect(6, picturesY + 80, 318, 40));
    for (int r = 0; r < static_cast<int>(v.services.size()); ++r) {
        const market::ServiceLine& s = v.services[static_cast<std::size_t>(r)];
        const std::string cells[] = {s.name, s.hours, s.state, s.remaining};
        for (int c = 0; c < 4; ++c)
            m_services->setItem(r, c, new QTableWidgetItem(fromUtf8(cells[c])));
    }

    // The services table starts at picturesY + 80 and is 40 high; the buttons sit 4 units below
    // it.
    const int buttonsY = picturesY + 124;
    m_request = new QPushButton(fromUtf8(v.buttonText), this);
    m_request->setGeometry(u.rect(6, buttonsY, 60, 14));
    m_request->setVisible(v.button != market::RequestButton::None);
    const QString page = fromUtf8(v.tradePage);
    // The page is copied when the dialog is built, so a click sends that value.
    connect(m_request, &QPushButton::clicked, this, [this, page] { emit tradePageRequested(page); });
    m_store = new QPushButton(QString::fromUtf8(market::kStoreLinkText), this);
    m_store->setGeometry(u.rect(72, buttonsY, 80, 14));
    m_store->setVisible(!v.storeUrl.empty());
    connect(m_store, &QPushButton::clicked, this, &DetailDialog::storePageRequested);
    m_ok = new QPushButton(QStringLiteral("확인"), this);
    m_ok->setGeometry(u.rect(264, buttonsY, 60, 14));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // The height follows buttonsY, so a listing without a quantity line gives a window 12 units
    // shorter.
    setFixedSize(u.size(330, buttonsY + 20));
}

void DetailDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Scripted runs close it (or ask) where its buttons are.
    QTimer::singleShot(0, this, [this] {
        if (!trace::enabled())
            return;
        for (QPushButton* b : {m_ok, m_request, m_store})
            if (b->isVisible())
                trace::button(windowTitle(), b->text(), QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
    });
}

// Null for a name with no label, such as "quantity" when its row was skipped.
QLabel* DetailDialog::field(const char* name) const {
    return findChild<QLabel*>(QString::fromLatin1(name));
}

} // namespace brimlo::gui
