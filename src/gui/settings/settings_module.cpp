#include "settings/settings_module.h"

#include "settings/settings_dialog.h"

#include <QTimer>

namespace brimlo::gui {

SettingsModule::SettingsModule(base::SettingsStore& store, QWidget* frame)
    : m_store(store), m_model(store), m_frame(frame) {}

SettingsModule::~SettingsModule() {
    m_store.setDialogCopiesListener({});
}

SettingsDialog* SettingsModule::dialog() const {
    return m_dialog;
}

void SettingsModule::open() {
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    // Opening starts from the record: nothing left over from an earlier
    // dialog counts as the member's choice.
    m_store.CancelSettingsDialog();
    SettingsDialog dialog(m_model, m_frame);
    m_dialog = &dialog;
    // A cycle or a forced logout runs under the modal dialog and may change
    // the record: the copies the member has not touched follow, and so does
    // the screen.
    m_store.setDialogCopiesListener([&dialog] { dialog.showCopies(); });
    QTimer::singleShot(0, this, [this] {
        if (m_dialog)
            emit dialogShown(m_dialog);
    });
    // Not through the auto-closing boxes: the member (or a script) answers it.
    const int result = dialog.exec();
    m_store.setDialogCopiesListener({});
    m_dialog = nullptr;
    if (result == QDialog::Accepted)
        m_model.ok();
    else
        m_model.cancel();
}

} // namespace brimlo::gui
