/*
 * Wraps the key-hook library, which is loaded from the candidate list once, on first use, with
 * five calls resolved. install() creates a non-blocking pipe before installing the hook. addEntry
 * hands the pipe's write end to the library in each key entry, so entries carry a valid descriptor
 * only after install. A socket notifier on the read end calls readEvents on the main thread.
 * readEvents drains whole records and emits keyEvent for those carrying kMessage. decode then asks
 * the library to turn such a pair back into a HookKeyEvent.
 */
#include "recording/key_hook_library.h"

#include "common/module_paths.h"
#include "text/cp949.h"

#include <QFileInfo>
#include <QSocketNotifier>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace brimlo::gui {

namespace {
constexpr const char* kFileName = "libkeyhook.so.1";
}

KeyHookLibrary::KeyHookLibrary(QStringList candidates) : m_candidates(std::move(candidates)) {}

// The hook is uninstalled first, so its thread stops writing before the pipe goes. The notifier is
// deleted before the descriptor it watches is closed.
KeyHookLibrary::~KeyHookLibrary() {
    if (m_uninstall)
        m_uninstall();
    delete m_notifier;
    if (m_read >= 0)
        ::close(m_read);
    if (m_write >= 0)
        ::close(m_write);
}

QStringList KeyHookLibrary::defaultCandidates() {
#ifdef BRIMLO_KEYHOOK_LIBRARY
    return moduleCandidates(kFileName, BRIMLO_KEYHOOK_LIBRARY);
#else
    return moduleCandidates(kFileName, nullptr);
#endif
}

bool KeyHookLibrary::load() {
    // m_install is non-null only after a fully resolved load, so it records the one-time outcome.
    if (m_tried)
        return m_install != nullptr;
    m_tried = true;
    for (const QString& path : m_candidates) {
        if (!QFileInfo::exists(path))
            continue;
        m_library.setFileName(path);
        if (!m_library.load()) {
            m_loadError += m_library.errorString() + QLatin1Char(' ');
            continue;
        }
        auto install = reinterpret_cast<long (*)()>(m_library.resolve("InstallKeyHook"));
        auto uninstall = reinterpret_cast<long (*)()>(m_library.resolve("UninstallKeyHook"));
        auto add = reinterpret_cast<long (*)(const tagKeyEntry*)>(m_library.resolve("AddKeyEntry"));
        auto result = reinterpret_cast<long (*)(uintptr_t, intptr_t, tagKeyResultA*, long)>(
            m_library.resolve("GetKeyEventResult"));
        auto format = reinterpret_cast<int (*)(long, char*, int)>(m_library.resolve("FormatKeyHookError"));
        // A partly resolved file is unloaded and the search moves to the next candidate. The error
        // text collects each failure in order.
        if (!install || !uninstall || !add || !result || !format) {
            m_loadError += path + QStringLiteral(": a call of the key-hook library is missing ");
            m_library.unload();
            continue;
        }
        m_install = install;
        m_uninstall = uninstall;
        m_add = add;
        m_result = result;
        m_format = format;
        return true;
    }
    if (m_loadError.isEmpty())
        m_loadError = QStringLiteral("%1 was not found").arg(QLatin1String(kFileName));
    return false;
}

bool KeyHookLibrary::makePipe() {
    // Repeated install calls reuse the existing pipe and notifier.
    if (m_read >= 0)
        return true;
    int fds[2];
    // O_NONBLOCK lets readEvents stop when read reports no data instead of blocking the main
    // thread. O_CLOEXEC keeps both ends out of child processes.
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    m_read = fds[0];
    m_write = fds[1];
    m_notifier = new QSocketNotifier(m_read, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &KeyHookLibrary::readEvents);
    return true;
}

void KeyHookLibrary::readEvents() {
    // Each record was written whole by one write(), far below the pipe's
    // atomic size, so reads never see half of one.
    KeyHookEvent records[16];
    for (;;) {
        // n counts bytes, up to sixteen records at a time. The loop repeats until read returns 0
        // or a failure, such as no data left.
        const ssize_t n = ::read(m_read, records, sizeof records);
        if (n <= 0)
            return;
        // Records whose message differs from kMessage are read and dropped.
        for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(KeyHookEvent)); ++i)
            if (records[i].message == kMessage)
                emit keyEvent(static_cast<quintptr>(records[i].wParam), static_cast<qintptr>(records[i].lParam));
    }
}

long KeyHookLibrary::install() {
    if (!load())
        return kNotLoaded;
    // KEYHOOK_ERR_RESOURCES comes from the library's header, so callers format it like any other
    // library code.
    if (!makePipe())
        return KEYHOOK_ERR_RESOURCES;
    return m_install();
}

long KeyHookLibrary::uninstall() {
    // This does not trigger a load: if the library never loaded, there is nothing to remove and it
    // returns 0.
    return m_uninstall ? m_uninstall() : 0;
}

long KeyHookLibrary::addEntry(std::uint8_t modifierFlags) {
    if (!load())
        return kNotLoaded;
    tagKeyEntry entry;
    // Zeroing first leaves every field not set below, padding included, at zero.
    std::memset(&entry, 0, sizeof entry);
    entry.message = kMessage;
    // m_write is -1 until install has made the pipe.
    entry.eventFd = m_write;
    entry.reserved1[0] = 1;
    entry.reserved1[2] = 0xFF;
    entry.modifiers = modifierFlags;
    return m_add(&entry);
}

long KeyHookLibrary::decode(std::uintptr_t wParam, std::intptr_t lParam, recording::HookKeyEvent& out) {
    if (!load())
        return kNotLoaded;
    tagKeyResultA result;
    std::memset(&result, 0, sizeof result);
    // The real size: the library must never write past our block.
    const long rc = m_result(wParam, lParam, &result, static_cast<long>(sizeof result));
    if (rc != 0)
        return rc;
    out.flags = result.modifiers;
    out.character = result.character;
    // strnlen stops at the buffer's end, so a name the library left unterminated is never read
    // past its array.
    out.name.assign(result.name, strnlen(result.name, sizeof result.name));
    return 0;
}

std::string KeyHookLibrary::formatError(long code) {
    if (code == kNotLoaded || !load())
        return text::toCp949("the key-hook library could not be loaded: " + m_loadError.trimmed().toStdString());
    // Passing 255 for a zeroed 256-byte buffer keeps the last byte zero, so the text always ends
    // within the array.
    char text[256] = {};
    m_format(code, text, 255);
    return text::toCp949(text);
}

} // namespace brimlo::gui
