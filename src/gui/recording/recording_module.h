#pragma once

#include "recording/hotkeys.h"
#include "recording/record_row.h"
#include "recording/recording_controller.h"
#include "recording/recording_ports.h"
#include "trade/trade_tree_port.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace brimlo::app {
class MainView;
}

namespace brimlo::gui {

class CaptureLibrary;
class KeyHookLibrary;
class TradeModule;
class ViewHost;

// Evidence recording: owns the recording controller and the hotkeys, shows
// them in the record row under the trees, answers their questions with the
// program's boxes, and plugs them into the view (logout, exit, timer 3), the
// trade menu ("녹화시작") and the trees' selection.
class RecordingModule final : public QObject,
                              public recording::RecordButtonsPort,
                              public recording::RecordingDialogsPort,
                              public recording::CaptureTradeSource,
                              public recording::ProgressPort,
                              public trade::RecordSelectionPort {
    Q_OBJECT
public:
    struct Libraries {
        // Empty: where the program finds them.
        QStringList capture;
        QStringList keyHook;
    };

    RecordingModule(app::MainView& view, ViewHost& host, TradeModule& trade, const QString& programDir,
                    Libraries libraries = {});
    ~RecordingModule() override;
    Q_DISABLE_COPY_MOVE(RecordingModule)

    // Belongs to the host widget, which may outlive this module.
    RecordRow* row() const { return m_row; }
    recording::RecordingController& controller() { return *m_controller; }
    recording::Hotkeys& hotkeys() { return *m_hotkeys; }

    // The program ends under a running recording ("끝내기" from the tray, the
    // desktop session ending): what was recorded is kept for the next login.
    void keepRecordingForNextLogin();

    // RecordButtonsPort
    void setLooks(const recording::RecordLooks& active) override;
    void setTooltips(const ui::RecordTooltips& tips) override;
    // RecordingDialogsPort
    bool confirm(const std::string& text) override;
    void messageBox(const std::string& text) override;
    // CaptureTradeSource
    int SelectCaptureTrade(char& evidenceType, std::string& serial) override;
    // ProgressPort
    void setRange(int low, int high) override;
    void setPosition(int position) override;
    // RecordSelectionPort
    void recordableTradeSelected(const std::string& side, const std::string& serial) override;
    void noRecordableTradeSelected() override;

private:
    void onButton(int button);

    app::MainView& m_view;
    TradeModule& m_trade;
    QPointer<RecordRow> m_row;
    std::unique_ptr<CaptureLibrary> m_capture;
    std::unique_ptr<KeyHookLibrary> m_keyHook;
    std::unique_ptr<recording::RecordingController> m_controller;
    std::unique_ptr<recording::Hotkeys> m_hotkeys;
};

} // namespace brimlo::gui
