/*
 * Wraps POSIX file descriptors in the QSF C interface: each failing call records a QSF error
 * through fail, with errno mapped by openError where a path is involved, and opens, reads and
 * writes are retried on EINTR. The open, read, write and close calls work on plain descriptors,
 * while ReadBin and WriteBin combine them to move a whole file into or out of a QSF_BIN.
 */
#include "internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using brimlo::quillsafe::fail;

namespace {

// Missing paths and permission refusals get their own codes; every other errno, such as ELOOP or
// EXDEV, becomes QSF_ERR_IO.
int openError(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return QSF_ERR_NOT_FOUND;
    case EACCES:
    case EPERM:
        return QSF_ERR_ACCESS;
    default:
        return QSF_ERR_IO;
    }
}

} // namespace

extern "C" {

int QSF_File_OpenEx(const char* path, int flags, int* error) {
    int dummy = 0;
    // With a null error pointer the code goes to a local instead, so the rest of the function can
    // write err unconditionally.
    int& err = error != nullptr ? *error : dummy;
    err = QSF_OK;
    // Only QSF_FILE_READ is accepted, and the descriptor is always opened read-only.
    if (path == nullptr || flags != QSF_FILE_READ) {
        err = fail(QSF_ERR_ARGUMENT);
        return -1;
    }
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        err = fail(openError(errno));
        return -1;
    }
    // A directory opens fine on Linux but cannot be read as a file.
    struct stat st {};
    // A failed fstat is reported as QSF_ERR_IO too, and in both cases the descriptor is closed
    // before -1 is returned.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        err = fail(QSF_ERR_IO);
        return -1;
    }
    return fd;
}

int QSF_File_Open(const char* path, int flags) {
    return QSF_File_OpenEx(path, flags, nullptr);
}

int QSF_File_Create(const char* path) {
    if (path == nullptr)
        return fail(QSF_ERR_ARGUMENT), -1;
    int fd;
    do {
        // O_TRUNC empties an existing file, O_NOFOLLOW refuses a symlink as the last path
        // component (ELOOP, hence QSF_ERR_IO), and the umask further narrows 0644.
        fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(openError(errno)), -1;
    return fd;
}

int QSF_File_CreateTemp(char* pathTemplate) {
    if (pathTemplate == nullptr)
        return fail(QSF_ERR_ARGUMENT), -1;
    // mkostemp rewrites the trailing XXXXXX of pathTemplate in place, so the caller's buffer must
    // be writable and afterwards holds the name that was created.
    int fd = ::mkostemp(pathTemplate, O_CLOEXEC);
    if (fd < 0)
        return fail(openError(errno)), -1;
    return fd;
}

int QSF_File_Read(int handle, void* buffer, int n) {
    if (handle < 0 || buffer == nullptr || n < 0)
        return fail(QSF_ERR_ARGUMENT), -1;
    ssize_t got;
    do {
        // Returns what a single read gives, which may be fewer than n bytes, and 0 at end of file.
        got = ::read(handle, buffer, static_cast<size_t>(n));
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return fail(QSF_ERR_IO), -1;
    return static_cast<int>(got);
}

int QSF_File_ReadAt(int handle, void* buffer, int n, int64_t offset) {
    if (handle < 0 || buffer == nullptr || n < 0 || offset < 0)
        return fail(QSF_ERR_ARGUMENT);
    auto* p = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < static_cast<size_t>(n)) {
        // pread leaves the descriptor's offset untouched; the loop gathers partial reads until n
        // bytes arrive, and end of file before that (got 0) is QSF_ERR_IO.
        ssize_t got = ::pread(handle, p + done, static_cast<size_t>(n) - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return fail(QSF_ERR_IO);
        done += static_cast<size_t>(got);
    }
    return QSF_OK;
}

int QSF_File_Write(int handle, const void* buffer, int n) {
    if (handle < 0 || (buffer == nullptr && n != 0) || n < 0)
        return fail(QSF_ERR_ARGUMENT);
    const auto* p = static_cast<const unsigned char*>(buffer);
    size_t done = 0;
    while (done < static_cast<size_t>(n)) {
        // Partial writes continue from done; a write that returns zero counts as an error so the
        // loop cannot spin.
        ssize_t put = ::write(handle, p + done, static_cast<size_t>(n) - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return fail(QSF_ERR_IO);
        done += static_cast<size_t>(put);
    }
    return QSF_OK;
}

int64_t QSF_File_Size(int handle) {
    struct stat st {};
    if (handle < 0 || ::fstat(handle, &st) != 0)
        return fail(QSF_ERR_IO);
    // Pipes, devices and directories have no usable size, so only regular files pass; ReadBin
    // treats a negative result as failure.
    if (!S_ISREG(st.st_mode))
        return fail(QSF_ERR_IO);
    return static_cast<int64_t>(st.st_size);
}

int QSF_File_Close(int handle) {
    if (handle < 0)
        return fail(QSF_ERR_ARGUMENT);
    // close() must not be repeated after EINTR on Linux: the descriptor is gone either way.
    if (::close(handle) != 0 && errno != EINTR)
        return fail(QSF_ERR_IO);
    return QSF_OK;
}

int QSF_File_Rename(const char* from, const char* to) {
    if (from == nullptr || to == nullptr)
        return fail(QSF_ERR_ARGUMENT);
    // rename replaces an existing target, and its errno goes through openError just like an open
    // failure.
    if (std::rename(from, to) != 0)
        return fail(openError(errno));
    return QSF_OK;
}

int QSF_File_Remove(const char* path) {
    if (path == nullptr)
        return fail(QSF_ERR_ARGUMENT);
    if (::unlink(path) != 0)
        return fail(openError(errno));
    return QSF_OK;
}

int QSF_File_ReadBin(QSF_BIN* bin, const char* path) {
    if (bin == nullptr || path == nullptr)
        return fail(QSF_ERR_ARGUMENT);
    int err = QSF_OK;
    int fd = QSF_File_OpenEx(path, QSF_FILE_READ, &err);
    if (fd < 0)
        return err;
    int64_t size = QSF_File_Size(fd);
    // QSF_BIN holds an int32 length, so a larger file is refused as QSF_ERR_TOO_LARGE before
    // anything is allocated.
    if (size < 0 || size > std::numeric_limits<int32_t>::max()) {
        ::close(fd);
        return fail(size < 0 ? QSF_ERR_IO : QSF_ERR_TOO_LARGE);
    }
    auto* data = static_cast<unsigned char*>(QSF_malloc(static_cast<size_t>(size)));
    if (data == nullptr) {
        ::close(fd);
        return fail(QSF_ERR_MEMORY);
    }
    // The file is closed whether the read worked or not; on failure bin keeps its previous
    // contents.
    int rc = QSF_File_ReadAt(fd, data, static_cast<int>(size), 0);
    ::close(fd);
    if (rc != QSF_OK) {
        QSF_free(data);
        return rc;
    }
    // The old contents are freed only now, after the whole file has been read.
    QSF_free(bin->data);
    bin->data = data;
    bin->length = static_cast<int32_t>(size);
    return QSF_OK;
}

int QSF_File_WriteBin(const char* path, const QSF_BIN* bin) {
    if (path == nullptr || bin == nullptr || bin->length < 0)
        return fail(QSF_ERR_ARGUMENT);
    int fd = QSF_File_Create(path);
    if (fd < 0)
        return brimlo::quillsafe::lastError();
    // QSF_File_Write refuses null data with a nonzero length; a zero length writes nothing and
    // leaves an empty file, since Create truncated it.
    int rc = QSF_File_Write(fd, bin->data, bin->length);
    int closeRc = QSF_File_Close(fd);
    // The descriptor is closed even after a failed write; the write's error wins, and a close
    // failure is reported only when every byte was written.
    return rc != QSF_OK ? rc : closeRc;
}

} // extern "C"
