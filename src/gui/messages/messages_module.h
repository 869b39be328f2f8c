#pragma once

#include "messages/message_center.h"
#include "messages/message_ports.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace brimlo::app {
class MainView;
}

namespace brimlo::gui {

class MessageListWindow;
class MessagePopup;
class ModelessWindows;
class ReceivedNoteDialog;

// Server messages, received notes and their list: the core's message center
// with its handlers in the Agent dispatch, its seam in the view, and the
// windows it shows (pop-up notices, the list, the message and note windows).
class MessagesModule final : messages::PopupPort, messages::MessageListPort, messages::NoteViewPort {
public:
    // Windows are parented to `dialogParent`'s window and registered in
    // `modeless`, so that logging out closes them.
    MessagesModule(app::MainView& view, ModelessWindows& modeless, QWidget* dialogParent, const QString& programDir);
    ~MessagesModule() override;
    MessagesModule(const MessagesModule&) = delete;
    MessagesModule& operator=(const MessagesModule&) = delete;

    messages::MessageCenter& center() { return *m_center; }
    // The seam the trade records announce and keep concern items through.
    base::MessageSeam& seam() { return *m_center; }

    // Command "인스턴트 메시지 보기(&V)".
    void openList() override;
    // Opens store row `row` again: a note in its note window, anything else
    // in the message window. Rows outside the store open nothing.
    void openStoredMessage(int row);

    MessageListWindow* list() const;
    // Notices still on the screen, oldest first.
    QList<MessagePopup*> popups() const;
    // The newest received-note window, if it is still open.
    ReceivedNoteDialog* newestNote() const;

    // What a received note's "답변하기" does, with the note's serial; empty
    // leaves the button disabled. The newest open window follows.
    void setReplyHandler(std::function<void(const QString&)> handler);

    // Tests place notices on a work area of their own; empty: the screen's.
    void setWorkArea(std::function<QRect()> area) { m_workArea = std::move(area); }

private:
    // messages::PopupPort
    void showPopup(const std::string& utf8Text, int bitmapId, int stayMs) override;
    // messages::MessageListPort
    void messageAdded(int row, const messages::StoredMessage& message) override;
    void messagesCleared() override;
    // messages::NoteViewPort
    void showReceivedNote(const messages::ReceivedNote& note) override;

    QRect workArea() const;
    void offerReply(ReceivedNoteDialog* dialog);
    QWidget* parentWindow() const;

    app::MainView& m_view;
    ModelessWindows& m_modeless;
    QPointer<QWidget> m_dialogParent;
    QString m_programDir;
    std::function<QRect()> m_workArea;
    std::unique_ptr<messages::MessageCenter> m_center;
    QPointer<MessageListWindow> m_list;
    QPointer<ReceivedNoteDialog> m_newestNote;
    std::function<void(const QString&)> m_reply;
    QList<QPointer<MessagePopup>> m_popups;
    // Where the last notice went, while any is still visible.
    QRect m_lastPlaced;
};

} // namespace brimlo::gui
