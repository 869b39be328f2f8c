#pragma once

#include "recording/recording_ports.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

namespace brimlo::gui {

// The capture component, loaded at the first recording rather than at start:
// it brings the video encoder libraries with it. A component that cannot be
// loaded costs the recording, not the program: every call then fails with
// kNotLoaded, whose reason says what the loader said.
class CaptureLibrary final : public recording::CaptureComponent {
public:
    static constexpr int kNotLoaded = 8099;

    // Tried in order; the first that loads is kept for the rest of the run.
    explicit CaptureLibrary(QStringList candidates);
    Q_DISABLE_COPY_MOVE(CaptureLibrary)

    // Where the program looks: beside itself, in its library folder, then
    // where the build put it.
    static QStringList defaultCandidates();

    int start(const CaptureParams& params) override;
    int stillShotOn() override;
    int pause() override;
    int resume() override;
    int stop(int& videoCount, int& stillCount) override;
    int abort() override;
    std::string errorReason(int code) override;

private:
    bool load();

    QStringList m_candidates;
    bool m_tried = false;
    QString m_loadError;
    QLibrary m_library;
    int32_t (*m_start)(const CaptureParams*) = nullptr;
    int32_t (*m_still)() = nullptr;
    int32_t (*m_pause)() = nullptr;
    int32_t (*m_resume)() = nullptr;
    int32_t (*m_abort)() = nullptr;
    int32_t (*m_stop)(int32_t*, int32_t*) = nullptr;
    const char* (*m_reason)(int32_t) = nullptr;
};

} // namespace brimlo::gui
