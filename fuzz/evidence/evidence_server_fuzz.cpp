// Feeds arbitrary byte streams to the receiving side through a socket pair. Any crash, sanitizer
// report, or recorded file outside the folder handed out by the directory callback is a failure.
#include <evidence/evidence.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::string g_root;  // private scratch folder of this process
std::string g_inbox; // the folder getDir hands out, inside g_root

int giveDir(const EvidenceRecord*, char* dir) {
    std::snprintf(dir, EVI_PATH_SIZE, "%s", g_inbox.c_str());
    return 0;
}

void setUp() {
    char tmpl[] = "/tmp/brimlo-evi-fuzz-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr)
        std::abort();
    g_root = tmpl;
    g_inbox = g_root + "/inbox";
    std::filesystem::create_directory(g_inbox);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_root, ec);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_root.empty())
        setUp();
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return 0;
    std::thread writer([&] {
        size_t done = 0;
        while (done < size) {
            ssize_t n = ::send(sv[0], data + done, size - done, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::shutdown(sv[0], SHUT_WR);
    });
    EvidenceRecord record;
    EvidenceFileNode* files = nullptr;
    QSF_BIN* token = nullptr;
    // The first byte picks the verification option so both decoder paths are reached.
    int option = size > 0 ? data[0] & 1 : 0;
    int rc = TRQ_EVI_Server(sv[1], giveDir, &record, &files, &token, option);
    ::close(sv[1]);
    writer.join();
    ::close(sv[0]);
    if (rc == EVI_OK && (files == nullptr || token == nullptr))
        std::abort();
    for (EvidenceFileNode* n = files; n != nullptr; n = n->next) {
        if (std::memchr(n->path, '\0', sizeof n->path) == nullptr || (n->kind != 0 && n->kind != 1) ||
            std::strncmp(n->path, (g_inbox + "/").c_str(), g_inbox.size() + 1) != 0)
            std::abort();
    }
    TRQ_EVI_FreeData(files);
    QSF_BIN_Free(token);
    // Nothing may appear beside the inbox; its contents are cleared for the next input.
    for (const auto& entry : std::filesystem::directory_iterator(g_root))
        if (entry.path() != g_inbox)
            std::abort();
    for (const auto& entry : std::filesystem::directory_iterator(g_inbox))
        std::filesystem::remove_all(entry.path());
    return 0;
}
