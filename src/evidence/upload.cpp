#include "format.h"

#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <sys/socket.h>

namespace brimlo::evidence {
namespace {

// Sequential reader over the evidence file with a bounded buffer.
class Reader {
public:
    explicit Reader(int fd) : m_fd(fd), m_buffer(new unsigned char[kIoChunk]) {}

    // Makes n bytes (n <= kIoChunk) available at the returned pointer, or nullptr when the file ends early.
    const unsigned char* take(int n) {
        if (m_end - m_pos < n) {
            std::memmove(m_buffer.get(), m_buffer.get() + m_pos, static_cast<size_t>(m_end - m_pos));
            m_end -= m_pos;
            m_pos = 0;
            while (m_end < n) {
                int got = QSF_File_Read(m_fd, m_buffer.get() + m_end, kIoChunk - m_end);
                if (got <= 0)
                    return nullptr;
                m_end += got;
            }
        }
        const unsigned char* p = m_buffer.get() + m_pos;
        m_pos += n;
        return p;
    }

private:
    int m_fd;
    std::unique_ptr<unsigned char[]> m_buffer;
    int m_pos = 0;
    int m_end = 0;
};

struct Layout {
    uint32_t total = 0;     // file size
    uint32_t encrypted = 0; // E
    uint32_t filesRest = 0; // the files block's first word
    uint32_t token = 0;     // T
};

// The four length words must describe exactly this file; a damaged file is refused before any byte leaves.
bool readLayout(int fd, Layout& layout) {
    int64_t size = QSF_File_Size(fd);
    if (size < 32 || size > INT32_MAX)
        return false;
    unsigned char word[4];
    if (QSF_File_ReadAt(fd, word, 4, 0) != QSF_OK || uint64_t{get32(word)} + 4 != static_cast<uint64_t>(size))
        return false;
    if (QSF_File_ReadAt(fd, word, 4, 20) != QSF_OK)
        return false;
    uint64_t e = get32(word);
    uint64_t pos = 24 + e;
    if (pos + 4 > static_cast<uint64_t>(size) || QSF_File_ReadAt(fd, word, 4, static_cast<int64_t>(pos)) != QSF_OK)
        return false;
    uint64_t f = get32(word);
    pos += 4 + f;
    if (pos + 4 > static_cast<uint64_t>(size) || QSF_File_ReadAt(fd, word, 4, static_cast<int64_t>(pos)) != QSF_OK)
        return false;
    uint64_t t = get32(word);
    if (t > kMaxToken || pos + 4 + t != static_cast<uint64_t>(size))
        return false;
    layout = Layout{static_cast<uint32_t>(size), static_cast<uint32_t>(e), static_cast<uint32_t>(f),
                    static_cast<uint32_t>(t)};
    return true;
}

// Small pieces would each leave as a segment of their own; corking lets the kernel fill whole
// segments while the pieces and their progress calls stay as they are. The caller's setting is
// restored afterwards, which also pushes out what is still held back.
class Cork {
public:
    explicit Cork(int socket) : m_socket(socket) {
        socklen_t len = sizeof m_old;
        int on = 1;
        m_active = ::getsockopt(socket, IPPROTO_TCP, TCP_CORK, &m_old, &len) == 0 && m_old == 0 &&
                   ::setsockopt(socket, IPPROTO_TCP, TCP_CORK, &on, sizeof on) == 0;
    }
    ~Cork() {
        if (m_active)
            ::setsockopt(m_socket, IPPROTO_TCP, TCP_CORK, &m_old, sizeof m_old);
    }

private:
    int m_socket;
    int m_old = 0;
    bool m_active = false;
};

int upload(int socket, const char* path, int (*progress)(int, int)) {
    FileHandle file(QSF_File_Open(path, QSF_FILE_READ));
    if (file.fd < 0)
        return EVI_ERR_READ;
    Layout layout;
    if (!readLayout(file.fd, layout))
        return EVI_ERR_READ;
    Reader reader(file.fd);
    Cork cork(socket);
    const int total = static_cast<int>(layout.total);
    int sent = 0;

    auto sendPiece = [&](int n) -> int {
        const unsigned char* p = reader.take(n);
        if (p == nullptr)
            return EVI_ERR_READ;
        if (QSF_Socket_SendAll(socket, p, n) != QSF_OK)
            return EVI_ERR_SEND;
        sent += n;
        return EVI_OK;
    };
    auto sendBlock = [&](uint32_t length) -> int {
        for (uint32_t left = length; left > 0;) {
            int n = static_cast<int>(std::min<uint32_t>(left, kUploadPiece));
            if (int rc = sendPiece(n); rc != EVI_OK)
                return rc;
            left -= static_cast<uint32_t>(n);
            if (progress != nullptr)
                progress(total, sent);
        }
        return EVI_OK;
    };

    int rc = sendPiece(20); // length word and user digest
    if (rc == EVI_OK)
        rc = sendPiece(4);
    if (rc == EVI_OK)
        rc = sendBlock(layout.encrypted);
    if (rc == EVI_OK)
        rc = sendPiece(4);
    if (rc == EVI_OK)
        rc = sendBlock(layout.filesRest);
    if (rc == EVI_OK)
        rc = sendPiece(4);
    if (rc == EVI_OK && layout.token > 0) {
        // The token is at most 1 MiB; it goes out in one piece.
        std::unique_ptr<unsigned char[]> token(new unsigned char[layout.token]);
        for (uint32_t done = 0; done < layout.token && rc == EVI_OK;) {
            int n = static_cast<int>(std::min<uint32_t>(layout.token - done, kIoChunk));
            const unsigned char* p = reader.take(n);
            if (p == nullptr)
                rc = EVI_ERR_READ;
            else
                std::memcpy(token.get() + done, p, static_cast<size_t>(n));
            done += static_cast<uint32_t>(n);
        }
        if (rc == EVI_OK && QSF_Socket_SendAll(socket, token.get(), static_cast<int>(layout.token)) != QSF_OK)
            rc = EVI_ERR_SEND;
        if (rc == EVI_OK)
            sent += static_cast<int>(layout.token);
    }
    if (rc == EVI_OK && progress != nullptr)
        progress(total, sent);
    return rc;
}

} // namespace
} // namespace brimlo::evidence

extern "C" int TRQ_EVI_Upload_Evi(int socket, const char* path, int (*progress)(int total, int sent)) {
    if (path == nullptr)
        return EVI_ERR_ARGUMENT;
    if (socket < 0)
        return EVI_ERR_SEND;
    try {
        return brimlo::evidence::upload(socket, path, progress);
    } catch (const std::bad_alloc&) {
        return EVI_ERR_MEMORY;
    }
}
