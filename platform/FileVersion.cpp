// Reading the file version of an executable.
//
// PE (Windows) files, all numbers little-endian, offsets in bytes:
//   DOS header at 0: "MZ"; e_lfanew (u32 at 0x3C) = file offset of the PE signature.
//   At e_lfanew: "PE\0\0", then the COFF header (20 bytes), then the optional header.
//   COFF header: NumberOfSections u16 at +2, SizeOfOptionalHeader u16 at +16.
//   Optional header: Magic u16 at 0 (0x10B PE32, 0x20B PE32+); NumberOfRvaAndSizes u32 at
//     92 / 108; data directories (RVA u32, Size u32) from 96 / 112; entry 2 = resources.
//   Section table right after the optional header, 40 bytes a section: VirtualSize u32 at 8,
//     VirtualAddress u32 at 12, SizeOfRawData u32 at 16, PointerToRawData u32 at 20. An RVA
//     inside [VirtualAddress, VirtualAddress + raw size) lies in the file at
//     PointerToRawData + (RVA - VirtualAddress).
//   Resource directory (16 bytes): NumberOfNamedEntries u16 at 12, NumberOfIdEntries u16 at
//     14, then that many entries of 8 bytes: Name u32 at 0 (high bit set: a name, else an
//     id), OffsetToData u32 at 4 (high bit set: a subdirectory, else a data entry; offset
//     from the start of the resource directory). Three levels: type, name, language.
//     We take type RT_VERSION (16), its first name, its first language.
//   Data entry (16 bytes): OffsetToData u32 at 0 (an RVA), Size u32 at 4.
//   The data is a VS_VERSIONINFO tree. Every node: wLength u16 at 0 (bytes of the node and
//     its children), wValueLength u16 at 2 (in UTF-16 units for text, bytes otherwise),
//     wType u16 at 4 (1 text, 0 binary), szKey at 6 (UTF-16LE, NUL-terminated), padding to
//     a multiple of 4, the Value, padding to a multiple of 4, the children (each starting on
//     a multiple of 4) up to wLength. Alignment counts from the start of the tree.
//     VS_VERSION_INFO > StringFileInfo > StringTable (key: 8 hex digits, language and code
//     page) > String (key "FileVersion", value the version text).
//
// ELF files (32 or 64 bit, either byte order):
//   e_ident: "\x7F" "ELF" at 0, class at 4 (1 = 32 bit, 2 = 64 bit), data at 5 (1 = little,
//     2 = big endian).
//   32 bit: e_shoff u32 at 0x20, e_shentsize u16 at 0x2E, e_shnum u16 at 0x30, e_shstrndx u16
//     at 0x32; section header: sh_name u32 at 0, sh_type u32 at 4, sh_offset u32 at 0x10,
//     sh_size u32 at 0x14.
//   64 bit: e_shoff u64 at 0x28, e_shentsize u16 at 0x3A, e_shnum u16 at 0x3C, e_shstrndx u16
//     at 0x3E; section header: sh_name u32 at 0, sh_type u32 at 4, sh_offset u64 at 0x18,
//     sh_size u64 at 0x20.
//   sh_name is an offset into the contents of section e_shstrndx. The version is the text of
//   the section ".zepversion" up to its first NUL.
//
// Damaged input never causes a read outside the data: every read goes through Source (a
// range check against the file size and a cap on its length) and every field through Fields
// (a range check against the bytes read). The walk has a fixed depth and each loop advances
// through a bounded range, so the work is bounded too.
#include "platform/FileVersion.h"

#include "platform/Cp1252.h"
#include "platform/FileNames.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zep {
namespace {

namespace pe {
constexpr uint64_t kDosHeaderSize = 64;
constexpr uint64_t kLfanew = 0x3C;
constexpr uint64_t kSignatureSize = 4;
constexpr uint64_t kCoffSize = 20;
constexpr uint64_t kNumberOfSections = 2;            // in the COFF header
constexpr uint64_t kSizeOfOptionalHeader = 16;       // in the COFF header
constexpr uint64_t kMagic = 0;                       // in the optional header
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
constexpr uint64_t kRvaCountPe32 = 92;               // NumberOfRvaAndSizes
constexpr uint64_t kRvaCountPe32Plus = 108;
constexpr uint64_t kDirectoriesPe32 = 96;
constexpr uint64_t kDirectoriesPe32Plus = 112;
constexpr uint64_t kDirectorySize = 8;               // RVA u32 at 0, Size u32 at 4
constexpr uint64_t kDirectorySizeField = 4;
constexpr uint32_t kResourceDirectory = 2;
constexpr uint64_t kSectionSize = 40;
constexpr uint64_t kVirtualSize = 8;
constexpr uint64_t kVirtualAddress = 12;
constexpr uint64_t kSizeOfRawData = 16;
constexpr uint64_t kPointerToRawData = 20;
constexpr uint64_t kResDirSize = 16;
constexpr uint64_t kResNamedCount = 12;
constexpr uint64_t kResIdCount = 14;
constexpr uint64_t kResEntrySize = 8;
constexpr uint64_t kResEntryName = 0;
constexpr uint64_t kResEntryOffset = 4;
constexpr uint32_t kHighBit = 0x80000000u;
constexpr uint32_t kRtVersion = 16;
constexpr uint64_t kDataEntrySize = 16;
constexpr uint64_t kDataRva = 0;
constexpr uint64_t kDataSize = 4;
constexpr uint64_t kMaxVersionInfo = 0xFFFF;         // wLength is 16 bits
} // namespace pe

namespace vs {
constexpr size_t kLength = 0;
constexpr size_t kValueLength = 2;
constexpr size_t kType = 4;
constexpr size_t kKey = 6;
constexpr uint16_t kText = 1;
} // namespace vs

namespace elf {
constexpr uint64_t kIdentSize = 16;
constexpr uint64_t kClass = 4;
constexpr uint64_t kData = 5;
constexpr char kClass32 = 1;
constexpr char kClass64 = 2;
constexpr char kBigEndian = 2;
constexpr uint32_t kNoBits = 8;                      // SHT_NOBITS: no contents in the file
constexpr uint64_t kNameField = 0;
constexpr uint64_t kTypeField = 4;

// The fields that differ between the 32- and the 64-bit layout.
struct Layout {
    uint64_t headerSize;
    uint64_t shoff;
    uint64_t shentsize;
    uint64_t shnum;
    uint64_t shstrndx;
    uint64_t sectionHeaderSize;
    uint64_t shOffset;
    uint64_t shSize;
    unsigned addressWidth;
};
constexpr Layout kLayout32 = {52, 0x20, 0x2E, 0x30, 0x32, 40, 0x10, 0x14, 4};
constexpr Layout kLayout64 = {64, 0x28, 0x3A, 0x3C, 0x3E, 64, 0x18, 0x20, 8};
} // namespace elf

constexpr std::string_view kElfMagic("\x7F" "ELF", 4);
constexpr std::string_view kPeSignature("PE\0\0", 4);
constexpr std::string_view kVersionSection = ".zepversion";
constexpr uint64_t kMaxRead = 64u << 20;

// Bounds-checked random access to the bytes of a file or a buffer.
class Source {
public:
    virtual ~Source() = default;
    // The `length` bytes at `offset`; nothing when they do not all lie inside the data,
    // when `length` exceeds kMaxRead or when reading fails.
    std::optional<std::string> read(uint64_t offset, uint64_t length)
    {
        if (length > kMaxRead || offset > size() || length > size() - offset)
            return std::nullopt;
        return fetch(offset, static_cast<size_t>(length));
    }

protected:
    virtual uint64_t size() const = 0;
    virtual std::optional<std::string> fetch(uint64_t offset, size_t length) = 0;
};

class MemorySource final : public Source {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}

protected:
    uint64_t size() const override { return m_bytes.size(); }
    std::optional<std::string> fetch(uint64_t offset, size_t length) override
    {
        return std::string(m_bytes.substr(static_cast<size_t>(offset), length));
    }

private:
    std::string_view m_bytes;
};

class FileSource final : public Source {
public:
    explicit FileSource(const std::string &path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat st {};
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode))
            m_size = static_cast<uint64_t>(st.st_size);
    }
    ~FileSource() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

protected:
    uint64_t size() const override { return m_size; }
    std::optional<std::string> fetch(uint64_t offset, size_t length) override
    {
        std::string out(length, '\0');
        size_t done = 0;
        while (done < length) {
            const ssize_t got = ::pread(m_fd, out.data() + done, length - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return std::nullopt;
            done += static_cast<size_t>(got);
        }
        return out;
    }

private:
    int m_fd;
    uint64_t m_size = 0;
};

// Unsigned fields of a byte range in either byte order. A field outside the range reads as
// 0 and clears ok(), so a parse reads all it needs and checks ok() once.
class Fields {
public:
    explicit Fields(std::string_view bytes, bool bigEndian = false)
        : m_bytes(bytes), m_bigEndian(bigEndian) {}

    uint16_t u16(uint64_t at) { return static_cast<uint16_t>(get(at, 2)); }
    uint32_t u32(uint64_t at) { return static_cast<uint32_t>(get(at, 4)); }
    uint64_t word(uint64_t at, unsigned width) { return get(at, width); }
    bool ok() const { return m_ok; }

private:
    uint64_t get(uint64_t at, unsigned width)
    {
        if (at > m_bytes.size() || width > m_bytes.size() - at) {
            m_ok = false;
            return 0;
        }
        uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i) {
            const uint64_t byte = static_cast<unsigned char>(m_bytes[at + i]);
            value |= byte << (8 * (m_bigEndian ? width - 1 - i : i));
        }
        return value;
    }

    std::string_view m_bytes;
    bool m_bigEndian;
    bool m_ok = true;
};

// ---- UTF-16 text -------------------------------------------------------------------------

// UTF-16LE text up to its first NUL (or the end) as Windows-1252; an unpaired surrogate
// becomes '?' like any character Windows-1252 lacks.
std::string utf16ToCp1252(std::string_view bytes)
{
    Fields f(bytes);
    std::u16string units;
    for (size_t at = 0; at + 1 < bytes.size() && f.u16(at) != 0; at += 2)
        units += static_cast<char16_t>(f.u16(at));
    const QString text = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
    return utf8ToCp1252(text.toStdString());
}

// ---- VS_VERSIONINFO ----------------------------------------------------------------------

constexpr size_t align4(size_t n)
{
    return (n + 3) & ~size_t(3);
}

// One node of the tree: offsets into the tree's bytes.
struct Node {
    size_t keyStart;
    size_t keyEnd;          // the terminating NUL
    size_t valueStart;
    size_t childrenStart;
    size_t end;
};

// The node at `at`, which must end by `limit`; nothing when it does not fit.
std::optional<Node> parseNode(std::string_view tree, size_t at, size_t limit)
{
    Fields f(tree.substr(0, limit));
    const size_t length = f.u16(at + vs::kLength);
    const size_t valueLength = f.u16(at + vs::kValueLength);
    const uint16_t type = f.u16(at + vs::kType);
    if (!f.ok() || length < vs::kKey || length > limit - at)
        return std::nullopt;
    Node node{};
    node.keyStart = at + vs::kKey;
    node.end = at + length;
    Fields key(tree.substr(0, node.end));
    size_t pos = node.keyStart;
    while (key.u16(pos) != 0 && key.ok())
        pos += 2;
    if (!key.ok())
        return std::nullopt;
    node.keyEnd = pos;
    node.valueStart = std::min(align4(pos + 2), node.end);
    const size_t valueBytes = type == vs::kText ? 2 * valueLength : valueLength;
    node.childrenStart = std::min(align4(node.valueStart + valueBytes), node.end);
    return node;
}

std::vector<Node> children(std::string_view tree, const Node &parent)
{
    std::vector<Node> out;
    for (size_t at = parent.childrenStart; at < parent.end;) {
        const std::optional<Node> child = parseNode(tree, at, parent.end);
        if (!child)
            break;
        out.push_back(*child);
        at = align4(child->end);
    }
    return out;
}

// Whether the node's key is `name` (ASCII, compared without regard to case).
bool keyIs(std::string_view tree, const Node &node, std::string_view name)
{
    if (node.keyEnd - node.keyStart != 2 * name.size())
        return false;
    Fields f(tree);
    for (size_t i = 0; i < name.size(); ++i) {
        uint16_t c = f.u16(node.keyStart + 2 * i);
        unsigned char n = static_cast<unsigned char>(name[i]);
        if (c >= 'a' && c <= 'z') c -= 32;
        if (n >= 'a' && n <= 'z') n -= 32;
        if (c != n)
            return false;
    }
    return true;
}

// The FileVersion text of a StringTable. The value is read from its start to the end of the
// String node and cut at the first NUL, which also copes with writers that give
// wValueLength in bytes or mark the value as binary.
std::optional<std::string> fileVersionOfTable(std::string_view tree, const Node &table)
{
    for (const Node &string : children(tree, table)) {
        if (keyIs(tree, string, "FileVersion"))
            return utf16ToCp1252(tree.substr(string.valueStart, string.end - string.valueStart));
    }
    return std::nullopt;
}

// The FileVersion of the 040904E4 table, else of the first other table that has one.
std::string fileVersionOfTree(std::string_view tree)
{
    const std::optional<Node> root = parseNode(tree, 0, tree.size());
    if (!root || !keyIs(tree, *root, "VS_VERSION_INFO"))
        return {};
    std::optional<std::string> other;
    for (const Node &info : children(tree, *root)) {
        if (!keyIs(tree, info, "StringFileInfo"))
            continue;
        for (const Node &table : children(tree, info)) {
            std::optional<std::string> version = fileVersionOfTable(tree, table);
            if (version && keyIs(tree, table, "040904E4"))
                return *version;
            if (version && !other)
                other = std::move(version);
        }
    }
    return other.value_or(std::string());
}

// ---- PE ----------------------------------------------------------------------------------

struct Section {
    uint64_t address;
    uint64_t size;          // bytes present in the file
    uint64_t fileOffset;
};

class PeImage {
public:
    explicit PeImage(Source &source) : m_source(source) {}

    // Reads the headers; the RVA and size of the resource directory, or nothing.
    std::optional<std::pair<uint32_t, uint32_t>> open();
    // The `length` bytes at `rva`, which must lie within one section's file data.
    std::optional<std::string> readRva(uint64_t rva, uint64_t length);

private:
    Source &m_source;
    std::vector<Section> m_sections;
};

std::optional<std::pair<uint32_t, uint32_t>> PeImage::open()
{
    const std::optional<std::string> dos = m_source.read(0, pe::kDosHeaderSize);
    if (!dos || !dos->starts_with("MZ"))
        return std::nullopt;
    const uint64_t signature = Fields(*dos).u32(pe::kLfanew);
    const uint64_t coffAt = signature + pe::kSignatureSize;
    const std::optional<std::string> head = m_source.read(signature, pe::kSignatureSize + pe::kCoffSize);
    if (!head || !head->starts_with(kPeSignature))
        return std::nullopt;
    Fields coff(std::string_view(*head).substr(pe::kSignatureSize));
    const uint64_t sectionCount = coff.u16(pe::kNumberOfSections);
    const uint64_t optionalSize = coff.u16(pe::kSizeOfOptionalHeader);
    const uint64_t optionalAt = coffAt + pe::kCoffSize;
    const std::optional<std::string> optional = m_source.read(optionalAt, optionalSize);
    const std::optional<std::string> table =
        m_source.read(optionalAt + optionalSize, sectionCount * pe::kSectionSize);
    if (!optional || !table)
        return std::nullopt;

    Fields opt(*optional);
    const uint16_t magic = opt.u16(pe::kMagic);
    if (magic != pe::kMagicPe32 && magic != pe::kMagicPe32Plus)
        return std::nullopt;
    const bool plus = magic == pe::kMagicPe32Plus;
    const uint32_t directoryCount = opt.u32(plus ? pe::kRvaCountPe32Plus : pe::kRvaCountPe32);
    const uint64_t entry = (plus ? pe::kDirectoriesPe32Plus : pe::kDirectoriesPe32)
        + pe::kResourceDirectory * pe::kDirectorySize;
    const uint32_t rva = opt.u32(entry);
    const uint32_t size = opt.u32(entry + pe::kDirectorySizeField);
    if (!opt.ok() || directoryCount <= pe::kResourceDirectory || rva == 0 || size == 0)
        return std::nullopt;

    Fields sections(*table);
    for (uint64_t i = 0; i < sectionCount; ++i) {
        const uint64_t at = i * pe::kSectionSize;
        const uint64_t virtualSize = sections.u32(at + pe::kVirtualSize);
        const uint64_t rawSize = sections.u32(at + pe::kSizeOfRawData);
        m_sections.push_back({sections.u32(at + pe::kVirtualAddress),
                              virtualSize != 0 ? std::min(virtualSize, rawSize) : rawSize,
                              sections.u32(at + pe::kPointerToRawData)});
    }
    return std::make_pair(rva, size);
}

std::optional<std::string> PeImage::readRva(uint64_t rva, uint64_t length)
{
    for (const Section &s : m_sections) {
        if (rva >= s.address && rva - s.address < s.size) {
            const uint64_t into = rva - s.address;
            if (length > s.size - into)
                return std::nullopt;
            return m_source.read(s.fileOffset + into, length);
        }
    }
    return std::nullopt;
}

// The OffsetToData of the entry a resource directory picks: the entry with id `id`, or the
// first entry when `id` is 0. Offsets are relative to the resource directory at `root`.
std::optional<uint32_t> pickResource(PeImage &image, uint64_t root, uint32_t directory, uint32_t id)
{
    const std::optional<std::string> header = image.readRva(root + directory, pe::kResDirSize);
    if (!header)
        return std::nullopt;
    Fields h(*header);
    const uint64_t count = uint64_t(h.u16(pe::kResNamedCount)) + h.u16(pe::kResIdCount);
    const std::optional<std::string> entries =
        image.readRva(root + directory + pe::kResDirSize, count * pe::kResEntrySize);
    if (!entries || count == 0)
        return std::nullopt;
    Fields e(*entries);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = i * pe::kResEntrySize;
        if (id == 0 || e.u32(at + pe::kResEntryName) == id)
            return e.u32(at + pe::kResEntryOffset);
    }
    return std::nullopt;
}

// The bytes of the first RT_VERSION resource: type, then first name, then first language.
std::optional<std::string> versionResource(PeImage &image, uint64_t root)
{
    constexpr uint32_t kPicks[] = {pe::kRtVersion, 0, 0};
    uint32_t offset = 0;
    for (size_t level = 0; level < std::size(kPicks); ++level) {
        const std::optional<uint32_t> next = pickResource(image, root, offset, kPicks[level]);
        if (!next)
            return std::nullopt;
        // Subdirectories on the first two levels, the data entry on the last.
        const bool isDirectory = (*next & pe::kHighBit) != 0;
        if (isDirectory != (level + 1 < std::size(kPicks)))
            return std::nullopt;
        offset = *next & ~pe::kHighBit;
    }
    const std::optional<std::string> entry = image.readRva(root + offset, pe::kDataEntrySize);
    if (!entry)
        return std::nullopt;
    Fields d(*entry);
    const uint64_t rva = d.u32(pe::kDataRva);
    const uint64_t size = d.u32(pe::kDataSize);
    return image.readRva(rva, std::min(size, pe::kMaxVersionInfo));
}

std::string peFileVersion(Source &source)
{
    PeImage image(source);
    const std::optional<std::pair<uint32_t, uint32_t>> resources = image.open();
    if (!resources)
        return {};
    const std::optional<std::string> tree = versionResource(image, resources->first);
    return tree ? fileVersionOfTree(*tree) : std::string();
}

// ---- ELF ---------------------------------------------------------------------------------

struct ElfSection {
    uint32_t name;
    uint32_t type;
    uint64_t offset;
    uint64_t size;
};

std::optional<std::string> elfContents(Source &source, const ElfSection &s)
{
    if (s.type == elf::kNoBits)
        return std::nullopt;
    return source.read(s.offset, s.size);
}

// The NUL-terminated text at `at` in `strings`; empty when `at` is outside.
std::string_view stringAt(std::string_view strings, uint64_t at)
{
    if (at >= strings.size())
        return {};
    const std::string_view rest = strings.substr(static_cast<size_t>(at));
    return rest.substr(0, rest.find('\0'));
}

std::string elfFileVersion(Source &source)
{
    const std::optional<std::string> ident = source.read(0, elf::kIdentSize);
    if (!ident || !ident->starts_with(kElfMagic))
        return {};
    const char cls = (*ident)[elf::kClass];
    if (cls != elf::kClass32 && cls != elf::kClass64)
        return {};
    const elf::Layout &l = cls == elf::kClass64 ? elf::kLayout64 : elf::kLayout32;
    const bool big = (*ident)[elf::kData] == elf::kBigEndian;

    const std::optional<std::string> header = source.read(0, l.headerSize);
    if (!header)
        return {};
    Fields h(*header, big);
    const uint64_t tableAt = h.word(l.shoff, l.addressWidth);
    const uint64_t entrySize = h.u16(l.shentsize);
    const uint64_t count = h.u16(l.shnum);
    const uint64_t namesIndex = h.u16(l.shstrndx);
    if (entrySize < l.sectionHeaderSize || namesIndex >= count)
        return {};
    const std::optional<std::string> table = source.read(tableAt, count * entrySize);
    if (!table)
        return {};

    Fields t(*table, big);
    std::vector<ElfSection> sections;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = i * entrySize;
        sections.push_back({t.u32(at + elf::kNameField), t.u32(at + elf::kTypeField),
                            t.word(at + l.shOffset, l.addressWidth),
                            t.word(at + l.shSize, l.addressWidth)});
    }
    const std::optional<std::string> names = elfContents(source, sections[namesIndex]);
    if (!names)
        return {};
    for (const ElfSection &s : sections) {
        if (stringAt(*names, s.name) != kVersionSection)
            continue;
        const std::optional<std::string> text = elfContents(source, s);
        return text ? std::string(stringAt(*text, 0)) : std::string();
    }
    return {};
}

std::string fileVersionOf(Source &source)
{
    const std::optional<std::string> magic = source.read(0, 2);
    if (magic && *magic == "MZ")
        return peFileVersion(source);
    return elfFileVersion(source);
}

} // namespace

std::string fileVersionFromBytes(std::string_view bytes)
{
    MemorySource source(bytes);
    return fileVersionOf(source);
}

std::string readFileVersion(std::string_view path)
{
    FileSource source(resolvePath(path));
    return fileVersionOf(source);
}

} // namespace zep
