#pragma once

#include "common/error_dialog.h"
#include "notes/notes.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace brimlo::app {
class MainView;
}

namespace brimlo::gui {

class ComplaintDialog;
class MessagesModule;
class ModelessWindows;
class NoteWriterDialog;
class TradeModule;

// Notes to a trade's counterpart and complaints about a trade: owns their
// core object, registers the two trade menu commands, lets received notes
// be answered, and shows the writing windows as modeless children of the
// view that logging out closes without sending.
class NotesModule final : public notes::NotesPort {
public:
    NotesModule(app::MainView& view, TradeModule& trade, MessagesModule& messages, ModelessWindows& modeless,
                QWidget* dialogParent, const QString& programDir);
    ~NotesModule() override;
    Q_DISABLE_COPY_MOVE(NotesModule)

    notes::Notes& notes() { return *m_notes; }
    NoteWriterDialog* noteWriter() const;
    ComplaintDialog* complaintWriter() const;

    // notes::NotesPort
    void openNoteWriter(const std::string& serial, const std::string& text) override;
    void closeNoteWriter() override;
    void openComplaintWriter(const notes::ComplaintTrade& trade, int reason, const std::string& text) override;
    void closeComplaintWriter() override;
    void messageBox(const std::string& text) override;
    void errorDialog(int code, const std::string& text) override;

private:
    QWidget* parentWindow() const;

    app::MainView& m_view;
    TradeModule& m_trade;
    MessagesModule& m_messages;
    ModelessWindows& m_modeless;
    QPointer<QWidget> m_dialogParent;
    ErrorDialogs m_errorDialogs;
    std::unique_ptr<notes::Notes> m_notes;
    QPointer<NoteWriterDialog> m_noteWriter;
    QPointer<ComplaintDialog> m_complaintWriter;
};

} // namespace brimlo::gui
