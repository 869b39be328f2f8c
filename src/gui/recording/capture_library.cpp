/*
 * Wraps the capture component, which is loaded from the candidate list the first time any call
 * needs it. load() searches only once and keeps that outcome: seven entry points resolved from the
 * first usable file, or failure. Every public call goes through load() and returns kNotLoaded when
 * it fails. Loader messages collect in m_loadError, and errorReason reports them.
 */
#include "recording/capture_library.h"

#include "common/module_paths.h"

#include <QFileInfo>

namespace brimlo::gui {

namespace {
constexpr const char* kFileName = "libtrqcapture.so.1";
}

CaptureLibrary::CaptureLibrary(QStringList candidates) : m_candidates(std::move(candidates)) {}

QStringList CaptureLibrary::defaultCandidates() {
#ifdef BRIMLO_CAPTURE_LIBRARY
    // The build can define BRIMLO_CAPTURE_LIBRARY as an extra location to search; without it,
    // moduleCandidates gets nullptr.
    return moduleCandidates(kFileName, BRIMLO_CAPTURE_LIBRARY);
#else
    return moduleCandidates(kFileName, nullptr);
#endif
}

bool CaptureLibrary::load() {
    // m_start is set only when a candidate resolved all seven calls, so it stands for success on
    // every later call.
    if (m_tried)
        return m_start != nullptr;
    m_tried = true;
    for (const QString& path : m_candidates) {
        // Missing files add nothing to m_loadError, so if no candidate exists the message becomes
        // the "not found" one below.
        if (!QFileInfo::exists(path))
            continue;
        m_library.setFileName(path);
        if (!m_library.load()) {
            m_loadError += m_library.errorString() + QLatin1Char(' ');
            continue;
        }
        using Start = int32_t (*)(const CaptureParams*);
        using Plain = int32_t (*)();
        using Stop = int32_t (*)(int32_t*, int32_t*);
        using Reason = const char* (*)(int32_t);
        auto start = reinterpret_cast<Start>(m_library.resolve("TRQ_StartCapture"));
        auto still = reinterpret_cast<Plain>(m_library.resolve("TRQ_StillShotOn"));
        auto pause = reinterpret_cast<Plain>(m_library.resolve("TRQ_PauseCapture"));
        auto resume = reinterpret_cast<Plain>(m_library.resolve("TRQ_ResumeCapture"));
        auto abort = reinterpret_cast<Plain>(m_library.resolve("TRQ_AbortCapture"));
        auto stop = reinterpret_cast<Stop>(m_library.resolve("TRQ_StopCapture"));
        auto reason = reinterpret_cast<Reason>(m_library.resolve("TRQ_EVI_GetErrorReason"));
        // A file missing even one call is unloaded, so the next candidate reuses m_library from a
        // clean state.
        if (!start || !still || !pause || !resume || !abort || !stop || !reason) {
            m_loadError += path + QStringLiteral(": a call of the capture component is missing ");
            m_library.unload();
            continue;
        }
        m_start = start;
        m_still = still;
        m_pause = pause;
        m_resume = resume;
        m_abort = abort;
        m_stop = stop;
        m_reason = reason;
        return true;
    }
    // Example: two candidates that do not exist give "libtrqcapture.so.1 was not found". One that
    // exists but fails to load gives only the loader's text.
    if (m_loadError.isEmpty())
        m_loadError = QStringLiteral("%1 was not found").arg(QLatin1String(kFileName));
    return false;
}

int CaptureLibrary::start(const CaptureParams& params) {
    return load() ? m_start(&params) : kNotLoaded;
}
int CaptureLibrary::stillShotOn() {
    return load() ? m_still() : kNotLoaded;
}
int CaptureLibrary::pause() {
    return load() ? m_pause() : kNotLoaded;
}
int CaptureLibrary::resume() {
    return load() ? m_resume() : kNotLoaded;
}
int CaptureLibrary::abort() {
    return load() ? m_abort() : kNotLoaded;
}
int CaptureLibrary::stop(int& videoCount, int& stillCount) {
    if (!load())
        return kNotLoaded;
    // The component writes through int32_t pointers, so the counts go through locals of that type
    // before reaching the caller's ints.
    int32_t v = 0, s = 0;
    const int rc = m_stop(&v, &s);
    videoCount = v;
    stillCount = s;
    return rc;
}

std::string CaptureLibrary::errorReason(int code) {
    // A load that already failed is not retried here, so the reason reports the same accumulated
    // loader text.
    if (code == kNotLoaded || !load())
        return "the capture component could not be loaded: " + m_loadError.trimmed().toStdString();
    const char* text = m_reason(code);
    // If the component returns no text, the reason is an empty string.
    return text ? std::string(text) : std::string();
}

} // namespace brimlo::gui
