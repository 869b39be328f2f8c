#pragma once

#include "ui/settings_dialog_model.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace brimlo::gui {

class SettingsDialog;

// The settings dialog of the program: one at a time, modal over the frame,
// on the store's working copies.
class SettingsModule final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsModule)
public:
    SettingsModule(base::SettingsStore& store, QWidget* frame);
    ~SettingsModule() override;

    // Opens "환경설정" and waits for it; OK applies the copies, Cancel or
    // closing throws them away. A second request while it is up only raises it.
    void open();
    SettingsDialog* dialog() const;

signals:
    // The dialog is up (for tests and scripted runs that act on it).
    void dialogShown(SettingsDialog* dialog);

private:
    base::SettingsStore& m_store;
    ui::SettingsDialogModel m_model;
    QWidget* m_frame = nullptr;
    QPointer<SettingsDialog> m_dialog;
};

} // namespace brimlo::gui
