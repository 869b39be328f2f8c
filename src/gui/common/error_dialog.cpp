/*
 * Builds the fixed-size error dialog with its code, read-only description and OK button, all
 * placed in dialog units of the dialog's own font. ErrorDialogs adapts the core's error port by
 * running one such dialog modally through Dialogs::exec for each error.
 */
#include "common/error_dialog.h"

#include "common/dialogs.h"
#include "common/ui_trace.h"

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

namespace brimlo::gui {

ErrorDialog::ErrorDialog(int code, const QString& description, const QString& programDir, QWidget* parent)
    : QDialog(parent), m_units(font()) {
    setWindowTitle(QStringLiteral("에러 메시지"));
    setModal(true);

    // With a unit base of 7 by 16 pixels, this is 229*7/4 = 400 by 57*16/8 = 114 pixels.
    const QRect all = unitsToPixels(0, 0, 229, 57);
    setFixedSize(all.size());

    // Created first, so the later child widgets are drawn above this background.
    auto* back = new QLabel(this);
    back->setGeometry(all);
    // programDir is joined directly, so it must end with a separator. A missing picture leaves a
    // plain background.
    QPixmap picture(programDir + QStringLiteral("Images/error_back.png"));
    if (!picture.isNull())
        back->setPixmap(picture.scaled(all.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));

    auto* codeCaption = new QLabel(QStringLiteral("에러코드"), this);
    codeCaption->setGeometry(unitsToPixels(10, 7, 34, 9));
    m_code = new QLabel(QString::number(code), this);
    m_code->setObjectName(QStringLiteral("errorCode"));
    m_code->setGeometry(unitsToPixels(46, 7, 120, 9));
    auto* textCaption = new QLabel(QStringLiteral("내      용"), this);
    textCaption->setGeometry(unitsToPixels(10, 19, 34, 9));
    m_text = new QPlainTextEdit(description, this);
    m_text->setObjectName(QStringLiteral("errorText"));
    m_text->setReadOnly(true);
    m_text->setGeometry(unitsToPixels(45, 19, 128, 31));
    m_ok = new QPushButton(QStringLiteral("확인"), this);
    m_ok->setGeometry(unitsToPixels(178, 31, 48, 20));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // The member reads and closes: the focus starts on OK, so Enter closes.
    m_ok->setFocus();
}

void ErrorDialogs::showErrorDialog(int code, const std::string& description) {
    const QString text = QString::fromStdString(description);
    trace::errorDialog(code, text);
    // The QPointer becomes null once the parent is destroyed, and the dialog is then shown without
    // a parent. Otherwise it centres over the parent's top-level window.
    ErrorDialog dialog(code, text, m_programDir, m_parent ? m_parent->window() : nullptr);
    Dialogs::exec(dialog);
}

} // namespace brimlo::gui
