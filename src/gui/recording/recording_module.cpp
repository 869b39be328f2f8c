#include "recording/recording_module.h"

#include "recording/record_row.h"
#include "view/view_host.h"

namespace brimlo::gui {

RecordingModule::RecordingModule(app::MainView& view, ViewHost& host, const QString& programDir) : m_view(view) {
    m_row = new RecordRow(&host, programDir);
    m_row->setButtonsEnabled(false);
    host.addPart(*m_row);
}

} // namespace brimlo::gui
