// .DBF layout (offsets in bytes; numbers little endian):
//
//   header
//     0    1  version: 0x03 no memo (dBASE III/IV, FoxPro), 0x83 dBASE III with memo,
//             0x8B dBASE IV with memo, 0xF5 FoxPro 2 with memo, 0x30-0x32 Visual FoxPro
//     1    3  date of the last update: year - 1900, month, day
//     4    4  number of records
//     8    2  header length = offset of the first record
//     10   2  record length, deletion flag included
//     29   1  language driver (0x03: Windows ANSI 1252)
//     32  32n field descriptors, ended by 0x0D (Visual FoxPro adds a 263-byte backlink
//             after the 0x0D; the header length covers it)
//   field descriptor
//     0   11  name, zero-filled; an 11-character name has no terminating zero
//     11   1  type: C N F L D M, FoxPro also I B Y T G 0 ...
//     16   1  length; for C fields the decimals byte is the high byte of a length > 255
//     17   1  decimals
//   records, from the header length on: a flag byte (' ' live, '*' deleted), then the
//   fields in descriptor order. 0x1A follows the last record.
//
// A header that cannot describe its records is refused; a file that holds fewer records
// than its header claims is opened read-only with the records really there, so that a
// damaged table is never written to.
#include "dbf/Table.h"

#include "dbf/FileIo.h"
#include "dbf/Memo.h"
#include "platform/FileNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <utility>

namespace zep::dbf {
namespace {

// Every header starts with this 32-byte prefix, and each field descriptor after it is 32 bytes, so
// field i's descriptor starts at 32 + 32 * i.
constexpr int kPrefixSize = 32;
constexpr int kDescriptorSize = 32;
constexpr unsigned char kTerminator = 0x0D;
constexpr char kEndOfFile = 0x1A;
// Caps both the read-ahead of one block and the size of each chunk that pack writes at a time.
constexpr size_t kBlockBytes = 256 * 1024;
// A table whose records together take at most this many bytes is read into memory whole when it is
// opened. For example, 2000 records of 500 bytes make 1,000,000 bytes, which is under 1,048,576.
constexpr std::uint64_t kWholeTableBytes = 1024 * 1024;

constexpr int kOffVersion = 0;
constexpr int kOffDate = 1;
constexpr int kOffCount = 4;
constexpr int kOffHeaderLength = 8;
constexpr int kOffRecordLength = 10;
constexpr int kOffLanguage = 29;

constexpr int kDescName = 0;
constexpr int kDescNameSize = 11;
constexpr int kDescType = 11;
constexpr int kDescLength = 16;
constexpr int kDescDecimals = 17;

constexpr unsigned char kLanguageAnsi = 0x03;

// Reads a little-endian 16-bit value from two bytes of the buffer. The caller must make sure that
// off + 1 lies inside `b`.
std::uint32_t get16(const std::string &b, int off)
{
    return std::uint32_t(static_cast<unsigned char>(b[off]))
           | (std::uint32_t(static_cast<unsigned char>(b[off + 1])) << 8);
}

std::uint32_t get32(const std::string &b, int off)
{
    // The low half is at `off` and the high half at `off + 2`, as the little-endian header stores
    // it.
    return get16(b, off) | (get16(b, off + 2) << 16);
}

void put16(char *p, std::uint32_t v)
{
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
}

void put32(char *p, std::uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// Today as the header stores it: year - 1900, month, day.
void putToday(char *p)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_year already counts from 1900; the mask keeps one byte, so a tm_year above 255 wraps
    // around.
    p[0] = static_cast<char>(tm.tm_year & 0xFF);
    p[1] = static_cast<char>(tm.tm_mon + 1);
    p[2] = static_cast<char>(tm.tm_mday);
}

std::string systemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

// Field names: a letter first, then letters, digits and "_", at most 11 characters.
bool validName(const std::string &name)
{
    // Field names are limited to 11 characters because the descriptor's name slot is 11 bytes.
    // Such a name fills the slot and gets no terminating zero.
    if (name.empty() || name.size() > kDescNameSize)
        return false;
    if (!std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

bool checkSpec(const FieldSpec &s, std::string &error)
{
    const auto bad = [&](const std::string &why) {
        error = "field " + s.name + ": " + why;
        return false;
    };
    // Each failing case calls `bad`, which sets `error` and returns false. That is why each case
    // can read as "condition || bad(...)".
    if (!validName(s.name))
        return bad("a name is a letter followed by letters, digits or \"_\", at most 11 characters");
    switch (s.type) {
    case 'C':
        return (s.length >= 1 && s.length <= 254 && s.decimals == 0) || bad("C fields are 1 to 254 wide");
    case 'N': case 'F':
        // The check decimals <= width - 2 leaves room for at least one digit and the point. Width
        // 5 allows 3 decimals ("9.999"), while width 1 allows only 0 decimals.
        return (s.length >= 1 && s.length <= 20 && s.decimals >= 0
                && (s.decimals == 0 || s.decimals <= s.length - 2))
               || bad("N and F fields are 1 to 20 wide, decimals at most width - 2");
    case 'L':
        return s.length == 1 || bad("L fields are 1 wide");
    case 'D':
        return s.length == 8 || bad("D fields are 8 wide");
    default:
        return bad(std::string("type ") + s.type + " cannot be created (C, N, F, L, D only)");
    }
}

// FNV-1a over the name with ASCII a-z folded to upper case, so "name" and "NAME" hash alike. Other
// bytes are hashed as they are.
std::uint32_t foldedHash(std::string_view name)
{
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return h;
}

} // namespace

Table::~Table()
{
    // Writes the header date and count if records changed since the last flush. The destructor has
    // nowhere to report an error, so any error is dropped.
    std::string ignored;
    flush(ignored);
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<Table> Table::open(const std::string &path, Mode mode, std::string &error)
{
    std::unique_ptr<Table> t(new Table);
    t->m_path = path;
    if (mode == Mode::ReadWrite) {
        t->m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        // Only a successful read-write open makes the table writable. parseHeader may still take
        // this back for a table that is cut short.
        t->m_writable = t->m_fd >= 0;
        // Only refusals by permission record a reason. On any failure, the read-only open below is
        // tried as well.
        if (t->m_fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
            t->m_readOnlyReason = "the file cannot be written";
    }
    if (t->m_fd < 0)
        t->m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (t->m_fd < 0) {
        error = systemError("cannot open " + path);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(t->m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + " is not a readable file";
        return nullptr;
    }
    std::string prefix(kPrefixSize, '\0');
    size_t got = 0;
    if (!readAt(t->m_fd, 0, prefix.data(), prefix.size(), got) || got < prefix.size()) {
        error = path + " is too short to be a table";
        return nullptr;
    }
    const std::uint32_t headerLength = get16(prefix, kOffHeaderLength);
    // A header needs at least the 32-byte prefix and the 0x0D terminator, and it must fit in the
    // file. This also keeps fileSize - headerLength from going below zero in parseHeader.
    if (headerLength < kPrefixSize + 1 || headerLength > static_cast<std::uint64_t>(st.st_size)) {
        error = path + ": the header length " + std::to_string(headerLength) + " does not fit the file";
        return nullptr;
    }
    std::string header(headerLength, '\0');
    if (!readAt(t->m_fd, 0, header.data(), header.size(), got) || got < header.size()) {
        error = systemError("cannot read the header of " + path);
        return nullptr;
    }
    if (!t->parseHeader(header, static_cast<std::uint64_t>(st.st_size), error)) {
        error = path + ": " + error;
        return nullptr;
    }
    t->loadSmallTable();
    return t;
}

std::uint64_t Table::recordOffset(std::uint64_t recno) const
{
    return m_headerLength + (recno - 1) * std::uint64_t(m_recordLength);
}

bool Table::parseHeader(const std::string &header, std::uint64_t fileSize, std::string &error)
{
    m_version = static_cast<std::uint8_t>(header[kOffVersion]);
    // The dBASE 7 version bytes have 4 in their low three bits. The check also catches any other
    // version byte with that pattern.
    if ((m_version & 0x07) == 0x04) {
        error = "dBASE 7 tables are not supported";
        return false;
    }
    m_headerLength = static_cast<std::uint32_t>(header.size());
    m_recordLength = static_cast<int>(get16(header, kOffRecordLength));
    if (m_recordLength < 1) {
        error = "the record length " + std::to_string(m_recordLength) + " is not valid";
        return false;
    }

    // Field offsets start at 1 because byte 0 of each record is the deletion flag.
    int offset = 1;
    size_t pos = kPrefixSize;
    for (;;) {
        if (pos >= header.size()) {
            error = "the field descriptors run past the header";
            return false;
        }
        // The terminator is checked before the room for a whole descriptor. A 0x0D in the header's
        // last byte therefore still ends the list.
        if (static_cast<unsigned char>(header[pos]) == kTerminator)
            break;
        if (pos + kDescriptorSize > header.size()) {
            error = "the field descriptors run past the header";
            return false;
        }
        const char *d = header.data() + pos;
        Field f;
        f.name.assign(d + kDescName, strnlen(d + kDescName, kDescNameSize));
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(d[kDescType])));
        f.length = static_cast<unsigned char>(d[kDescLength]);
        f.decimals = static_cast<unsigned char>(d[kDescDecimals]);
        // For a C field, decimals holds the high byte of the width. For example, length 10 and
        // decimals 1 give a width of 10 + 256 = 266.
        if (f.type == 'C' && f.decimals != 0) { // lengths above 255
            f.length += f.decimals * 256;
            f.decimals = 0;
        }
        f.offset = offset;
        if (f.name.empty() || f.length == 0) {
            error = "field " + std::to_string(m_fields.size() + 1) + " has no name or no width";
            return false;
        }
        offset += f.length;
        m_fields.push_back(std::move(f));
        pos += kDescriptorSize;
    }
    if (m_fields.empty()) {
        error = "the table has no fields";
        return false;
    }
    // Fields may use fewer bytes than the record length, which leaves padding at the end of each
    // record. They may not use more.
    if (offset > m_recordLength) {
        error = "the fields need " + std::to_string(offset) + " bytes but records have "
                + std::to_string(m_recordLength);
        return false;
    }

    const std::uint32_t claimed = get32(header, kOffCount);
    // This counts only whole records after the header. For example, a 1000-byte file with a
    // 98-byte header and 30-byte records holds 902 / 30 = 30 records, and the trailing 0x1A and
    // any partial record are dropped.
    const std::uint64_t present = (fileSize - m_headerLength) / static_cast<std::uint64_t>(m_recordLength);
    m_count = claimed;
    if (claimed > present) {
        m_count = static_cast<std::uint32_t>(present);
        m_writable = false;
        m_readOnlyReason = "the header counts " + std::to_string(claimed) + " records but the file holds "
                           + std::to_string(present) + "; opened read-only";
    }

    buildNameTable();
    return true;
}

void Table::buildNameTable()
{
    // The slot count is a power of two, at least 16 and at least four times the number of fields.
    // For example, 5 fields need 20, which rounds up to 32 slots. The table is then at most a
    // quarter full, so every probe reaches an empty slot (-1) and stops.
    size_t slots = 16;
    while (slots < m_fields.size() * 4)
        slots *= 2;
    m_nameSlots.assign(slots, -1);
    m_nameHash.clear();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const std::uint32_t h = foldedHash(m_fields[i].name);
        // The field's hash is kept by field index, so findField can reject most other fields
        // without comparing their names.
        m_nameHash.push_back(h);
        size_t slot = h & (slots - 1);
        // Linear probing: a colliding name takes the next free slot. A later field with a repeated
        // name therefore lies further along the chain than the earlier one.
        while (m_nameSlots[slot] >= 0)
            slot = (slot + 1) & (slots - 1);
        m_nameSlots[slot] = static_cast<int>(i); // a repeated name keeps its first field
    }
}

int Table::fieldIndex(std::string_view name) const
{
    // Callers ask for the same names again and again: the names asked before are found by
    // their bytes, which spares the folded hash and compare of the field table. A name is
    // held whole as its first and last 8 bytes (overlapping when shorter) and its length.
    const char *p = name.data();
    const size_t n = name.size();
    // Names longer than 16 bytes cannot be held as 8 + 8 bytes, so they skip the cache.
    if (n > 16)
        return findField(name);
    std::uint64_t head = 0, tail = 0;
    if (n >= 8) {
        std::memcpy(&head, p, 8);
        std::memcpy(&tail, p + n - 8, 8);
    } else if (n >= 4) {
        std::uint32_t a = 0, b = 0;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        // For 4 to 7 bytes, the first 4 and last 4 bytes overlap and cover the whole name.
        // Together with the length, they tell names apart exactly.
        head = a | (std::uint64_t(b) << 32);
    } else {
        for (size_t i = 0; i < n; ++i)
            head |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    // The cache is made on the first lookup. It is filled with names as they are asked, with their
    // bytes unfolded, so "name" and "NAME" take separate entries that map to the same field.
    if (m_lookups.empty())
        m_lookups.resize(size_t(1) << kLookupBits);
    // Two slots for each hash: the name found or put last in the first, the other in the
    // second (some 200 names in 512 pairs seldom meet a third).
    const std::uint64_t mixed = (head ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ n) * 0x9E3779B97F4A7C15ull;
    // The top kLookupBits bits of the mixed value pick a slot. Clearing the lowest bit turns it
    // into the even index of a two-slot pair.
    LookupCache *pair = &m_lookups[(mixed >> (64 - kLookupBits)) & ~std::uint64_t(1)];
    const auto holds = [&](const LookupCache &c) { return c.head == head && c.tail == tail && c.size == n; };
    if (holds(pair[0]))
        return pair[0].index;
    if (holds(pair[1]))
        std::swap(pair[0], pair[1]);
    else
        pair[1] = std::exchange(pair[0], {head, tail, static_cast<std::uint32_t>(n), findField(name)});
    return pair[0].index;
}

int Table::findField(std::string_view name) const
{
    const std::uint32_t h = foldedHash(name);
    const size_t mask = m_nameSlots.size() - 1;
    // Probing stops at the first empty slot. A name that is absent returns -1 after scanning its
    // chain.
    for (size_t slot = h & mask; m_nameSlots[slot] >= 0; slot = (slot + 1) & mask) {
        const auto i = static_cast<size_t>(m_nameSlots[slot]);
        if (m_nameHash[i] == h && sameName(m_fields[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

const char *Table::findRecord(std::uint32_t recno)
{
    // Record numbers start at 1. A number of 0 or past the known count yields nullptr.
    if (recno == 0 || recno > m_count)
        return nullptr;
    for (Block &b : m_blocks) {
        if (const char *rec = b.at(recno, m_recordLength)) {
            // Marks the block as just used. loadBlock picks the block with the smallest `used` as
            // the one to replace.
            b.used = ++m_clock;
            m_last = &b;
            return rec;
        }
    }
    if (!loadBlock(recno))
        return nullptr;
    // loadBlock always puts `recno` first in the block it fills, so the start of that block's
    // bytes is the record.
    return m_last->bytes.data();
}

void Table::dropBlocks()
{
    // A count of 0 marks a block as empty but keeps its bytes, so later reads reuse that room.
    for (Block &b : m_blocks)
        b.count = 0;
    m_last = nullptr;
    m_whole = false;
}

void Table::loadSmallTable()
{
    // Reference tables, settings tables and the like are read whole once: every later
    // lookup then finds its record in memory.
    dropBlocks();
    // An empty table, or one over kWholeTableBytes, is left to loadBlock to read on demand.
    if (m_count == 0 || std::uint64_t(m_count) * std::uint64_t(m_recordLength) > kWholeTableBytes)
        return;
    Block &b = m_blocks[0];
    b.bytes.resize(size_t(m_count) * size_t(m_recordLength));
    size_t got = 0;
    // If the read fails or comes up short, block 0 stays empty and m_whole stays false. Records
    // are then read block by block.
    if (!readAt(m_fd, m_headerLength, b.bytes.data(), b.bytes.size(), got) || got != b.bytes.size())
        return;
    b.first = 1;
    b.count = m_count;
    b.used = ++m_clock;
    m_last = &b;
    m_whole = true;
}

bool Table::loadBlock(std::uint32_t recno)
{
    // Read-ahead grows while the access goes on record after record (a scan soon reads
    // blocks of kBlockBytes) and drops back to the one record on any other access, so that
    // a seek followed by a few records does not read a whole block. It grows from the third
    // record of a run on: a walk in index order meets a few neighbouring records now and
    // then (the rows of a combined shipment), and reading ahead for those reads records
    // that are not asked for.
    const bool sequential = m_last && m_last->count > 0 && recno == m_last->first + m_last->count;
    // This is the most records that fit in kBlockBytes, and at least 1. For example, 100-byte
    // records give 2621.
    const std::uint32_t most = std::max<std::uint32_t>(1, std::uint32_t(kBlockBytes / size_t(m_recordLength)));
    m_sequentialMisses = sequential ? m_sequentialMisses + 1 : 0;
    // The first and second reads in a run read one record each. The third reads 4, then 16, 64,
    // 256 and 1024, then the cap (2621 for 100-byte records). Any read that does not follow on
    // directly resets the run to one record.
    m_readAhead = m_sequentialMisses >= 2 ? std::min(most, std::max<std::uint32_t>(4, m_readAhead * 4)) : 1;
    // findRecord ensures recno <= m_count, so this never reads past the last record counted.
    const std::uint32_t n = std::min(m_readAhead, m_count - recno + 1);

    Block *victim = &m_blocks[0];
    for (Block &b : m_blocks) {
        if (b.used < victim->used)
            victim = &b;
    }
    // Once block 0 is reused, it no longer holds the whole table, so appendRecord must stop
    // extending it.
    if (m_whole && victim == &m_blocks[0])
        m_whole = false;
    // A block's room only grows: filling it with zeros before every read costs as much as
    // the read.
    const size_t bytes = size_t(n) * size_t(m_recordLength);
    if (victim->bytes.size() < bytes)
        victim->bytes.resize(bytes);
    // The count is cleared before the read, so a failed read leaves an empty block and not stale
    // records.
    victim->count = 0;
    size_t got = 0;
    if (!readAt(m_fd, recordOffset(recno), victim->bytes.data(), bytes, got))
        return false;
    victim->first = recno;
    // A short read keeps only the whole records it got. It returns false only if not even one
    // arrived.
    victim->count = static_cast<std::uint32_t>(got / size_t(m_recordLength));
    victim->used = ++m_clock;
    m_last = victim;
    return victim->count > 0;
}

bool Table::writeRecord(std::uint32_t recno, const char *bytes, std::string &error)
{
    if (!m_writable) {
        error = m_path + " is read-only" + (m_readOnlyReason.empty() ? "" : ": " + m_readOnlyReason);
        return false;
    }
    if (recno == 0 || recno > m_count) {
        error = "record " + std::to_string(recno) + " does not exist";
        return false;
    }
    // The bytes must be a full record, deletion flag included. The file is written first, and
    // cached copies are updated only after the write succeeds.
    if (!writeAt(m_fd, recordOffset(recno), bytes, size_t(m_recordLength))) {
        error = systemError("cannot write " + m_path);
        return false;
    }
    for (Block &b : m_blocks) {
        if (char *rec = b.at(recno, m_recordLength))
            std::memcpy(rec, bytes, size_t(m_recordLength));
    }
    // Marks the table so that flush, or the destructor, stamps the header with today's date.
    m_dirty = true;
    return true;
}

bool Table::appendRecord(const char *bytes, std::string &error)
{
    if (!m_writable) {
        error = m_path + " is read-only" + (m_readOnlyReason.empty() ? "" : ": " + m_readOnlyReason);
        return false;
    }
    if (m_count == UINT32_MAX) {
        error = m_path + " is full";
        return false;
    }
    std::string block(bytes, size_t(m_recordLength));
    block += kEndOfFile;
    // Writing the new record and a 0x1A at the old record count overwrites the previous
    // end-of-file byte.
    if (!writeAt(m_fd, recordOffset(m_count + 1), block.data(), block.size())) {
        error = systemError("cannot append to " + m_path);
        return false;
    }
    char count[4];
    put32(count, m_count + 1);
    if (!writeAt(m_fd, kOffCount, count, sizeof count)) {
        error = systemError("cannot update the record count of " + m_path);
        return false;
    }
    ++m_count;
    m_dirty = true;
    Block &whole = m_blocks[0];
    // The in-memory copy is extended only while it still holds every record up to the last one.
    // Otherwise the new record is read from the file when asked for.
    if (m_whole && whole.first == 1 && whole.count + 1 == m_count) {
        whole.bytes.insert(whole.bytes.end(), bytes, bytes + m_recordLength);
        ++whole.count;
    }
    return true;
}

bool Table::writeHeader(std::string &error)
{
    char part[7];
    putToday(part);
    // Bytes 1-3 (date) and 4-7 (record count) are contiguous, so one 7-byte write updates both.
    put32(part + 3, m_count);
    if (!writeAt(m_fd, kOffDate, part, sizeof part)) {
        error = systemError("cannot update the header of " + m_path);
        return false;
    }
    return true;
}

bool Table::flush(std::string &error)
{
    if (!m_dirty || !m_writable)
        return true;
    // The flag is cleared before the write, so only changes made after this call lead to another
    // header write.
    m_dirty = false;
    return writeHeader(error);
}

bool Table::pack(std::string &error)
{
    if (!m_writable) {
        error = m_path + " is read-only" + (m_readOnlyReason.empty() ? "" : ": " + m_readOnlyReason);
        return false;
    }
    std::string header(m_headerLength, '\0');
    size_t got = 0;
    if (!readAt(m_fd, 0, header.data(), header.size(), got) || got != header.size()) {
        error = systemError("cannot read " + m_path);
        return false;
    }
    // Live records go to a file beside the table, which is renamed over it only when complete. On
    // any failure the table stays as it was and the temporary file is removed.
    const std::string tmp = m_path + ".pack";
    const int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        error = systemError("cannot create " + tmp);
        return false;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) == 0)
        (void)::fchmod(out, st.st_mode & 07777);

    bool ok = true;
    std::uint32_t kept = 0;
    std::uint64_t outOffset = m_headerLength;
    std::string chunk;
    for (std::uint32_t r = 1; ok && r <= m_count; ++r) {
        // Records are read through the table's own cache, so the run read-ahead soon fetches large
        // blocks.
        const char *rec = record(r);
        if (!rec) {
            ok = false;
            break;
        }
        // A record flagged '*' is deleted and is left out of the packed file.
        if (rec[0] == '*')
            continue;
        chunk.append(rec, size_t(m_recordLength));
        ++kept;
        if (chunk.size() >= kBlockBytes) {
            ok = writeAt(out, outOffset, chunk.data(), chunk.size());
            outOffset += chunk.size();
            chunk.clear();
        }
    }
    if (ok && !chunk.empty()) {
        ok = writeAt(out, outOffset, chunk.data(), chunk.size());
        outOffset += chunk.size();
    }
    // The header is copied from the original, with today's date and the new count. The descriptors
    // and the header length stay the same.
    putToday(header.data() + kOffDate);
    put32(header.data() + kOffCount, kept);
    const char eof = kEndOfFile;
    // The data is synced to disk before the rename, so the file renamed in place is complete.
    ok = ok && writeAt(out, 0, header.data(), header.size()) && writeAt(out, outOffset, &eof, 1)
         && ::fsync(out) == 0;
    ok = (::close(out) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), m_path.c_str()) != 0) {
        error = systemError("cannot pack " + m_path);
        ::unlink(tmp.c_str());
        return false;
    }
    // After the rename, m_fd still refers to the old, replaced file, so the table reopens the new
    // one by path.
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = systemError("cannot reopen " + m_path + " after packing");
        // If the reopen fails, the table keeps reading the old descriptor's contents and refuses
        // further writes.
        m_writable = false;
        return false;
    }
    ::close(m_fd);
    m_fd = fd;
    m_count = kept;
    loadSmallTable();
    m_dirty = false;
    return true;
}

bool Table::openMemo(std::string &error)
{
    // The outcome of the first attempt is kept, failure included. Later calls neither reopen the
    // file nor retry it.
    if (m_memoTried) {
        error = m_memoError;
        return m_memo != nullptr;
    }
    m_memoTried = true;
    // Version bytes 0xF5 and 0x30-0x32 use a FoxPro .fpt file. 0x8B uses a dBASE IV .dbt file, and
    // every other version a dBASE III .dbt file.
    const bool fox = m_version == 0xF5 || m_version == 0x30 || m_version == 0x31 || m_version == 0x32;
    // A four-character extension such as ".dbf" is cut off before the memo suffix is added. A path
    // without one is used whole.
    const std::string stem = m_path.substr(0, m_path.size() - (m_path.size() >= 4 && m_path[m_path.size() - 4] == '.' ? 4 : 0));
    const std::string memoPath = resolvePath(stem + (fox ? ".fpt" : ".dbt"));
    const MemoFile::Kind kind = fox ? MemoFile::Kind::FoxPro
                                    : (m_version == 0x8B ? MemoFile::Kind::DBase4 : MemoFile::Kind::DBase3);
    m_memo = MemoFile::open(memoPath, kind, m_memoError);
    error = m_memoError;
    return m_memo != nullptr;
}

bool Table::memoText(const char *rec, const Field &f, std::string &text, std::string &error)
{
    text.clear();
    const std::string_view raw = rawValue(rec, f);
    std::uint32_t block = 0;
    // The four bytes are a little-endian number. The loop starts at the high byte, at index 3, and
    // shifts each lower byte in.
    if (f.length == 4) { // Visual FoxPro: binary block number
        for (int i = 3; i >= 0; --i)
            block = (block << 8) | static_cast<unsigned char>(raw[size_t(i)]);
    } else {
        // Blanks and zero bytes are skipped, so "        12" gives block 12. Any other non-digit
        // is refused.
        for (char c : raw) {
            if (c >= '0' && c <= '9')
                block = block * 10 + std::uint32_t(c - '0');
            else if (c != ' ' && c != '\0') {
                error = "memo field " + f.name + " holds no block number";
                return false;
            }
            // Stopping above 100,000,000 keeps the next step, block * 10 + 9, at most
            // 1,000,000,009, well within 32 bits.
            if (block > 100000000u) {
                error = "memo field " + f.name + " holds no block number";
                return false;
            }
        }
    }
    // Block 0 means no memo. It returns empty text without opening the memo file.
    if (block == 0)
        return true;
    if (!openMemo(error))
        return false;
    return m_memo->read(block, text, error);
}

std::string Table::blankRecord() const
{
    // All blanks: the flag byte ' ' marks the record live, and every field is blank.
    return std::string(size_t(m_recordLength), ' ');
}

bool Table::create(const std::string &path, const std::vector<FieldSpec> &fields, std::string &error)
{
    if (fields.empty()) {
        error = "a table needs at least one field";
        return false;
    }
    // The record length starts at 1 for the deletion flag byte.
    int recordLength = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!checkSpec(fields[i], error))
            return false;
        for (size_t j = 0; j < i; ++j) {
            // Names are compared with sameName, the same comparison findField uses, so names that
            // match that way count as repeated.
            if (sameName(fields[i].name, fields[j].name)) {
                error = "field " + fields[i].name + " is named twice";
                return false;
            }
        }
        recordLength += fields[i].length;
    }
    // The record length must fit the header's 16-bit field. With at most 2000 fields, the header
    // length 32 + 32n + 1 is at most 64,033, which fits as well.
    if (recordLength > 65535 || fields.size() > 2000) {
        error = "the fields are too many or too wide for one record";
        return false;
    }
    // For example, three fields give a header of 32 + 96 + 1 = 129 bytes.
    const std::uint32_t headerLength = std::uint32_t(kPrefixSize + kDescriptorSize * fields.size() + 1);
    std::string header(headerLength, '\0');
    header[kOffVersion] = 0x03;
    putToday(header.data() + kOffDate);
    put16(header.data() + kOffHeaderLength, headerLength);
    put16(header.data() + kOffRecordLength, std::uint32_t(recordLength));
    header[kOffLanguage] = static_cast<char>(kLanguageAnsi);
    for (size_t i = 0; i < fields.size(); ++i) {
        char *d = header.data() + kPrefixSize + i * kDescriptorSize;
        std::string name = fields[i].name;
        std::transform(name.begin(), name.end(), name.begin(), [](char c) {
            return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        });
        // The header is zero-filled, so names shorter than 11 bytes end in zeros.
        std::memcpy(d + kDescName, name.data(), name.size());
        d[kDescType] = fields[i].type;
        d[kDescLength] = static_cast<char>(fields[i].length);
        d[kDescDecimals] = static_cast<char>(fields[i].decimals);
    }
    header[headerLength - 1] = static_cast<char>(kTerminator);
    // A new table has no records, so the end-of-file byte comes right after the header.
    header += kEndOfFile;

    // The table is written under a temporary name and renamed, so a file already at `path` is
    // replaced only by a complete header.
    const std::string tmp = path + ".new";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = systemError("cannot create " + path);
        return false;
    }
    bool ok = writeAt(fd, 0, header.data(), header.size());
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        error = systemError("cannot create " + path);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace zep::dbf
