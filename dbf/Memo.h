// Memo files beside a table: dBASE III and IV (.DBT) and FoxPro (.FPT). Read only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zep::dbf {

class MemoFile {
public:
    enum class Kind { DBase3, DBase4, FoxPro };

    ~MemoFile();
    MemoFile(const MemoFile &) = delete;
    MemoFile &operator=(const MemoFile &) = delete;

    // Opens the memo file at `path` as the given kind; nullptr and a reason when it cannot.
    static std::unique_ptr<MemoFile> open(const std::string &path, Kind kind, std::string &error);

    // The text stored from block `block` on; false with a reason when the block lies
    // outside the file or its length is not believable.
    bool read(std::uint32_t block, std::string &text, std::string &error) const;

private:
    MemoFile() = default;
    bool readExactly(std::uint64_t offset, char *buf, size_t size) const;
    bool readTerminated(std::uint64_t start, std::string &text, std::string &error) const;

    int m_fd = -1;
    Kind m_kind = Kind::DBase3;
    std::uint32_t m_blockSize = 512;
    std::uint64_t m_fileSize = 0;
};

} // namespace zep::dbf
