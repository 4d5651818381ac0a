// Memo file layouts (all offsets in bytes):
//   dBASE III .DBT: 512-byte blocks; block 0 is the header. A memo starts at its block and
//     ends at the first 0x1A byte.
//   dBASE IV .DBT: header bytes 20-21 hold the block size (little endian; 0 means 512). A
//     memo block starts with FF FF 08 00 and a 4-byte little-endian length that counts
//     those 8 bytes; a block without that mark is read as dBASE III.
//   FoxPro .FPT: header bytes 6-7 hold the block size (big endian). A memo block starts
//     with a 4-byte big-endian type and a 4-byte big-endian length of the data that follows.
#include "dbf/Memo.h"

#include "dbf/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zep::dbf {
namespace {

constexpr std::uint64_t kMaxMemo = 16u << 20; // no memo of ours is near this

std::uint32_t bigEndian32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint32_t littleEndian32(const unsigned char *p)
{
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

} // namespace

MemoFile::~MemoFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<MemoFile> MemoFile::open(const std::string &path, Kind kind, std::string &error)
{
    std::unique_ptr<MemoFile> memo(new MemoFile);
    memo->m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (memo->m_fd < 0) {
        error = "cannot open memo file " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(memo->m_fd, &st) != 0) {
        error = "cannot read memo file " + path;
        return nullptr;
    }
    memo->m_fileSize = static_cast<std::uint64_t>(st.st_size);
    memo->m_kind = kind;
    unsigned char header[32] = {};
    if (memo->m_fileSize < sizeof header || !memo->readExactly(0, reinterpret_cast<char *>(header), sizeof header)) {
        error = "memo file " + path + " is too short";
        return nullptr;
    }
    if (kind == Kind::FoxPro)
        memo->m_blockSize = (std::uint32_t(header[6]) << 8) | header[7];
    else if (kind == Kind::DBase4)
        memo->m_blockSize = std::uint32_t(header[20]) | (std::uint32_t(header[21]) << 8);
    if (memo->m_blockSize == 0)
        memo->m_blockSize = 512;
    return memo;
}

bool MemoFile::readExactly(std::uint64_t offset, char *buf, size_t size) const
{
    size_t got = 0;
    return readAt(m_fd, offset, buf, size, got) && got == size;
}

bool MemoFile::read(std::uint32_t block, std::string &text, std::string &error) const
{
    text.clear();
    if (block == 0)
        return true;
    const std::uint64_t start = std::uint64_t(block) * m_blockSize;
    if (start >= m_fileSize) {
        error = "memo block " + std::to_string(block) + " lies beyond the end of the memo file";
        return false;
    }
    unsigned char head[8] = {};
    const bool hasHead = m_fileSize - start >= 8 && readExactly(start, reinterpret_cast<char *>(head), 8);

    std::uint64_t dataStart = start;
    std::uint64_t length = 0;
    if (m_kind == Kind::FoxPro) {
        if (!hasHead) {
            error = "memo block " + std::to_string(block) + " is cut short";
            return false;
        }
        dataStart = start + 8;
        length = bigEndian32(head + 4);
    } else if (m_kind == Kind::DBase4 && hasHead && head[0] == 0xFF && head[1] == 0xFF
               && head[2] == 0x08 && head[3] == 0x00) {
        dataStart = start + 8;
        const std::uint32_t total = littleEndian32(head + 4);
        length = total >= 8 ? total - 8 : 0;
    } else {
        return readTerminated(start, text, error); // dBASE III: up to the first 0x1A
    }
    if (length > kMaxMemo || dataStart + length > m_fileSize) {
        error = "memo block " + std::to_string(block) + " claims more text than the memo file holds";
        return false;
    }
    text.resize(static_cast<size_t>(length));
    if (length > 0 && !readExactly(dataStart, text.data(), text.size())) {
        error = "cannot read memo block " + std::to_string(block);
        text.clear();
        return false;
    }
    return true;
}

bool MemoFile::readTerminated(std::uint64_t start, std::string &text, std::string &error) const
{
    char chunk[4096];
    for (std::uint64_t pos = start; pos < m_fileSize && text.size() < kMaxMemo;) {
        const size_t n = static_cast<size_t>(std::min<std::uint64_t>(sizeof chunk, m_fileSize - pos));
        if (!readExactly(pos, chunk, n)) {
            error = "cannot read the memo file";
            text.clear();
            return false;
        }
        const char *end = static_cast<const char *>(std::memchr(chunk, 0x1A, n));
        text.append(chunk, end ? static_cast<size_t>(end - chunk) : n);
        if (end)
            return true;
        pos += n;
    }
    return true;
}

} // namespace zep::dbf
