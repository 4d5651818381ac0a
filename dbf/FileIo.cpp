/*
 * Wraps pread and pwrite in loops that resume after partial transfers and retry calls interrupted
 * by a signal (EINTR).
 */
#include "dbf/FileIo.h"

#include <unistd.h>

#include <cerrno>

namespace zep::dbf {

bool readAt(int fd, std::uint64_t offset, char *buf, size_t size, size_t &got)
{
    got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, buf + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A zero-byte read is the end of the file; the call still succeeds, with fewer bytes
        // counted in got.
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool writeAt(int fd, std::uint64_t offset, const char *buf, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, buf + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is treated as failure so the loop cannot spin.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace zep::dbf
