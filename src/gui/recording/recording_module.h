#pragma once

#include "recording/record_row.h"

#include <QPointer>
#include <QString>

namespace brimlo::app {
class MainView;
}

namespace brimlo::gui {

class ViewHost;

// Evidence recording: for now only its row of buttons in the logged-in
// layout. The recording itself (capture, sealing, upload) is not part of the
// program yet, so the buttons are shown, with their tips, but disabled; the
// recording seam of the view keeps its do-nothing default.
class RecordingModule {
public:
    RecordingModule(app::MainView& view, ViewHost& host, const QString& programDir);
    RecordingModule(const RecordingModule&) = delete;
    RecordingModule& operator=(const RecordingModule&) = delete;

    // Belongs to the host widget, which may outlive this module.
    RecordRow* row() const { return m_row; }

private:
    app::MainView& m_view;
    QPointer<RecordRow> m_row;
};

} // namespace brimlo::gui
