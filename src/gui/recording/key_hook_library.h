#pragma once

#include "recording/recording_ports.h"

#include <QLibrary>
#include <QObject>
#include <QString>
#include <QStringList>

#include <keyhook/keyhook.h>

class QSocketNotifier;

namespace brimlo::gui {

// The key-hook library, loaded at the first login. The hook's thread writes
// each key press into a pipe this object owns; the read end is watched on
// the main thread, where each press arrives as keyEvent.
class KeyHookLibrary final : public QObject, public recording::KeyHookPort {
    Q_OBJECT
public:
    // The key entry's message: what the hook copies into every record.
    static constexpr std::uint32_t kMessage = 0x8064;
    static constexpr long kNotLoaded = 9199;

    explicit KeyHookLibrary(QStringList candidates);
    ~KeyHookLibrary() override;
    Q_DISABLE_COPY_MOVE(KeyHookLibrary)

    static QStringList defaultCandidates();

    long install() override;
    long uninstall() override;
    long addEntry(std::uint8_t modifierFlags) override;
    long decode(std::uintptr_t wParam, std::intptr_t lParam, recording::HookKeyEvent& out) override;
    std::string formatError(long code) override;

signals:
    void keyEvent(quintptr wParam, qintptr lParam);

private:
    bool load();
    bool makePipe();
    void readEvents();

    QStringList m_candidates;
    bool m_tried = false;
    QString m_loadError;
    QLibrary m_library;
    long (*m_install)() = nullptr;
    long (*m_uninstall)() = nullptr;
    long (*m_add)(const tagKeyEntry*) = nullptr;
    long (*m_result)(uintptr_t, intptr_t, tagKeyResultA*, long) = nullptr;
    int (*m_format)(long, char*, int) = nullptr;
    int m_read = -1;
    int m_write = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace brimlo::gui
