/*
 * Tests fileVersionFromBytes and readFileVersion against PE and ELF images built byte by byte in
 * memory. put, pad4, utf16 and vsNode serialize little-endian fields, 32-bit alignment and UTF-16
 * text. versionTree nests those nodes into a complete version resource, and makePe wraps it in
 * headers, a resource directory and one section whose offsets are fixed by the k constants.
 * makeElf does the same for a three-section ELF in either word size and byte order. The damage and
 * truncation tests start from a good image, then change or cut bytes and expect an empty result
 * rather than a partial version.
 */
#include "platform/FileVersion.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zep {
namespace {

// Writes `value` at `at` in the given byte order, growing `out` as needed.
void put(std::string &out, size_t at, uint64_t value, unsigned width, bool bigEndian = false)
{
    // Bytes are written from the least significant up, or reversed when bigEndian, and bits beyond
    // width are dropped. For example, 0x1234 with width 2 stores 0x34 then 0x12, or 0x12 then 0x34
    // big-endian.
    if (out.size() < at + width)
        out.resize(at + width, '\0');
    for (unsigned i = 0; i < width; ++i)
        out[at + i] = static_cast<char>(value >> (8 * (bigEndian ? width - 1 - i : i)));
}

void pad4(std::string &out)
{
    // Rounds the size up to a multiple of four with NUL padding: 5 becomes 8, and 8 stays 8.
    out.resize((out.size() + 3) & ~size_t(3), '\0');
}

// ASCII text as NUL-terminated UTF-16LE.
std::string utf16(std::string_view text)
{
    std::string out;
    // Each byte becomes one 16-bit unit with a zero high byte, so the byte 0xE9 yields the unit
    // 0x00E9 and "AB" gives the six bytes A,0,B,0,0,0.
    for (char c : text) {
        out += c;
        out += '\0';
    }
    // These two zero bytes form the terminating NUL unit.
    out.append(2, '\0');
    return out;
}

// ---- PE files with a version resource ----------------------------------------------------

// One node of a VS_VERSIONINFO tree: header, key, value, children, each 32-bit aligned.
std::string vsNode(std::string_view key, uint16_t type, std::string_view value, size_t valueLength,
                   const std::vector<std::string> &children = {})
{
    // The six header bytes (total length, value length, type) are reserved now and filled in at
    // the end, once the node's full size is known.
    std::string node(6, '\0');
    node += utf16(key);
    pad4(node);
    node += value;
    // Each child starts on a 4-byte boundary, but the length written below counts no padding after
    // the last child.
    for (const std::string &child : children) {
        pad4(node);
        node += child;
    }
    put(node, 0, node.size(), 2);
    // Callers pass valueLength because its unit differs: characters for text values (value.size()
    // + 1 in versionTree), bytes for binary ones (4 for Translation, 52 for the fixed block).
    put(node, 2, valueLength, 2);
    put(node, 4, type, 2);
    return node;
}

struct StringTable {
    std::string key;
    std::vector<std::pair<std::string, std::string>> strings;
};

// A version resource as resource compilers write it, with the VarFileInfo placed first so
// that the reader has to skip it.
std::string versionTree(const std::vector<StringTable> &tables)
{
    std::vector<std::string> tableNodes;
    for (const StringTable &table : tables) {
        std::vector<std::string> strings;
        for (const auto &[name, value] : table.strings)
            strings.push_back(vsNode(name, 1, utf16(value), value.size() + 1));
        tableNodes.push_back(vsNode(table.key, 1, "", 0, strings));
    }
    std::string translation;
    // The Translation value is two 16-bit fields, four bytes in all, hence its valueLength of 4.
    put(translation, 0, 0x0409, 2);
    put(translation, 2, 1252, 2);
    const std::string var = vsNode("VarFileInfo", 1, "", 0, {vsNode("Translation", 0, translation, 4)});
    std::string fixed;
    // The fixed block is 52 bytes: a 32-bit signature followed by zeros.
    put(fixed, 0, 0xFEEF04BD, 4);
    fixed.resize(52, '\0');
    return vsNode("VS_VERSION_INFO", 0, fixed, fixed.size(),
                  {var, vsNode("StringFileInfo", 1, "", 0, tableNodes)});
}

// Layout of the test PE files: headers, then one ".rsrc" section holding the resource
// directory (offsets from the section start below) and the version tree at its end.
constexpr size_t kPeAt = 0x80;
constexpr size_t kCoffAt = kPeAt + 4;
constexpr size_t kOptionalAt = kCoffAt + 20;
constexpr size_t kRsrcFileAt = 0x400;
constexpr uint32_t kRsrcRva = 0x1000;
constexpr uint32_t kTypeDir = 0x00;    // two entries: type 3 first, then RT_VERSION
// Each directory is 16 header bytes plus 8 per entry, which fixes these offsets. The type
// directory's two entries end at 0x20, the name directory's one entry at 0x38, and the language
// directory's at 0x50. The 16-byte data entry then ends at 0x60, where the tree begins.
constexpr uint32_t kNameDir = 0x20;
constexpr uint32_t kLangDir = 0x38;
constexpr uint32_t kDataEntry = 0x50;
constexpr uint32_t kTreeAt = 0x60;
// The high bit of an entry's offset marks it as pointing at a subdirectory rather than a data
// entry.
constexpr uint32_t kSubdirectory = 0x80000000;

size_t optionalSize(bool plus)
{
    return plus ? 240 : 224;
}

size_t resourceDirectoryEntryAt(bool plus)
{
    // The resource entry is the third 8-byte data directory after the fixed optional-header
    // fields. For PE32 that is 152 + 96 + 16 = 264 (0x108); for PE32+ it is 152 + 112 + 16 = 280.
    return kOptionalAt + (plus ? 112 : 96) + 2 * 8;
}

void resourceDirectory(std::string &rsrc, size_t at, const std::vector<std::pair<uint32_t, uint32_t>> &ids)
{
    // Only the ID-entry count at +14 is set; the other header fields stay zero, and the entries
    // follow the 16-byte header.
    put(rsrc, at + 14, ids.size(), 2);
    for (size_t i = 0; i < ids.size(); ++i) {
        put(rsrc, at + 16 + 8 * i, ids[i].first, 4);
        put(rsrc, at + 20 + 8 * i, ids[i].second, 4);
    }
}

// A PE file whose resources hold `tree` as RT_VERSION; no resources at all when `tree` is
// empty. The type-3 entry ahead of RT_VERSION leads to a data entry where a directory
// belongs, so picking the wrong type fails.
std::string makePe(std::string_view tree, bool plus = false)
{
    std::string file;
    file += "MZ";
    // Offset 0x3C holds the position of the PE signature, here 0x80.
    put(file, 0x3C, kPeAt, 4);
    file.resize(kPeAt);
    file.append("PE\0\0", 4);
    put(file, kCoffAt, plus ? 0x8664 : 0x14C, 2);
    put(file, kCoffAt + 16, optionalSize(plus), 2);
    put(file, kOptionalAt, plus ? 0x20B : 0x10B, 2);
    // Sets the data-directory count to 16, the field that ends the fixed optional-header part.
    put(file, kOptionalAt + (plus ? 108 : 92), 16, 4);
    const size_t sectionAt = kOptionalAt + optionalSize(plus);
    // Adds room for one 40-byte section header. For PE32 it ends at 376 + 40 = 416, well before
    // 0x400.
    file.resize(sectionAt + 40, '\0');
    // With no tree, the section count stays zero, so the file declares no resources.
    if (tree.empty())
        return file;

    std::string rsrc;
    resourceDirectory(rsrc, kTypeDir, {{3, kDataEntry}, {16, kSubdirectory | kNameDir}});
    resourceDirectory(rsrc, kNameDir, {{1, kSubdirectory | kLangDir}});
    resourceDirectory(rsrc, kLangDir, {{0x409, kDataEntry}});
    // The data entry holds an RVA: 0x1000 + 0x60 = 0x1060, which the section header below maps to
    // file offset 0x400 + 0x60.
    put(rsrc, kDataEntry, kRsrcRva + kTreeAt, 4);
    put(rsrc, kDataEntry + 4, tree.size(), 4);
    rsrc.resize(kTreeAt);
    rsrc += tree;

    // One section is declared only here, so the empty-tree file above lists none.
    put(file, kCoffAt + 2, 1, 2);
    put(file, resourceDirectoryEntryAt(plus), kRsrcRva, 4);
    put(file, resourceDirectoryEntryAt(plus) + 4, rsrc.size(), 4);
    // ".rsrc" plus its NUL fills six of the eight name bytes; the rest are already zero. The next
    // lines set virtual size, address, raw size and raw pointer.
    file.replace(sectionAt, 6, ".rsrc", 6);
    put(file, sectionAt + 8, rsrc.size(), 4);
    put(file, sectionAt + 12, kRsrcRva, 4);
    put(file, sectionAt + 16, rsrc.size(), 4);
    put(file, sectionAt + 20, kRsrcFileAt, 4);
    // Pads the headers out to 0x400 so the section data starts exactly at its raw pointer.
    file.resize(kRsrcFileAt, '\0');
    return file + rsrc;
}

const StringTable kEnglish = {"040904E4", {{"CompanyName", "Maker"}, {"FileVersion", "9.1.0.12"}}};
const StringTable kFrench = {"040C04E4", {{"FileVersion", "9.0.0.7"}, {"ProductName", "X"}}};
const StringTable kEnglishWithoutVersion = {"040904e4", {{"CompanyName", "Maker"}}};

TEST(FileVersionPe, ReadsTheFileVersionString)
{
    struct Case {
        const char *name;
        std::vector<StringTable> tables;
        bool plus;
        std::string expected;
    };
    // When both tables carry FileVersion, the 040904E4 table wins regardless of order. A table
    // without FileVersion is passed over for one that has it, and no FileVersion at all gives an
    // empty string.
    const Case cases[] = {
        {"PE32, 040904E4", {kEnglish}, false, "9.1.0.12"},
        {"PE32+, 040904E4", {kEnglish}, true, "9.1.0.12"},
        {"only another table", {kFrench}, false, "9.0.0.7"},
        {"040904E4 preferred though second", {kFrench, kEnglish}, false, "9.1.0.12"},
        {"040904E4 without FileVersion", {kEnglishWithoutVersion, kFrench}, false, "9.0.0.7"},
        {"accented text", {{"040904E4", {{"FileVersion", "2.0 b\xE9ta"}}}}, false, "2.0 b\xE9ta"},   // U+00E9
        {"no FileVersion anywhere", {kEnglishWithoutVersion}, false, ""},
        {"no string tables", {}, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileVersionFromBytes(makePe(versionTree(c.tables), c.plus)), c.expected);
    }
}

TEST(FileVersionPe, ReadsFromDiskIgnoringCase)
{
    test::TempDir dir;
    // The file is written in upper case and read through a lower-case name, so the lookup must
    // match file names without regard to case.
    test::writeFile(dir.file("NX32.EXE"), makePe(versionTree({kEnglish})));
    EXPECT_EQ(readFileVersion(dir.file("nx32.exe")), "9.1.0.12");
    EXPECT_EQ(readFileVersion(dir.file("NX32.EXE")), "9.1.0.12");
}

TEST(FileVersionPe, NonAsciiValueIsConvertedToWindows1252)
{
    // The euro sign, a character Windows-1252 lacks, a surrogate pair (one character) and
    // an unpaired surrogate.
    const char16_t units[] = {u'1', u'.', u'0', u' ', 0x20AC, 0x4E00, 0xD83D, 0xDE00, 0xD800, u'x', 0};
    std::string value;
    // Units are stored little-endian, including the trailing zero, so valueLength is the 11 units
    // counted by value.size() / 2.
    for (char16_t c : units)
        put(value, value.size(), c, 2);
    // This tree has neither a fixed block nor VarFileInfo, so StringFileInfo must be found without
    // them.
    const std::string tree = vsNode("VS_VERSION_INFO", 0, "", 0, {vsNode("StringFileInfo", 1, "", 0,
        {vsNode("040904E4", 1, "", 0, {vsNode("FileVersion", 1, value, value.size() / 2)})})});
    // The euro sign maps to the single byte 0x80, while 0x4E00, the surrogate pair and the lone
    // 0xD800 each become one '?'.
    EXPECT_EQ(fileVersionFromBytes(makePe(tree)), "1.0 \x80???x");
}

TEST(FileVersionPe, FilesWithoutAVersionGiveNothing)
{
    test::TempDir dir;
    test::writeFile(dir.file("text.exe"), "MZ but nothing else follows that a PE file needs");
    test::writeFile(dir.file("readme.txt"), std::string(200, 'x'));
    test::writeFile(dir.file("empty.exe"), "");
    EXPECT_EQ(fileVersionFromBytes(makePe("")), "");
    EXPECT_EQ(readFileVersion(dir.file("text.exe")), "");
    EXPECT_EQ(readFileVersion(dir.file("readme.txt")), "");
    EXPECT_EQ(readFileVersion(dir.file("empty.exe")), "");
    EXPECT_EQ(readFileVersion(dir.file("missing.exe")), "");
    // A directory path also yields an empty result.
    EXPECT_EQ(readFileVersion(dir.path()), "");
}

TEST(FileVersionPe, EveryTruncationGivesNothing)
{
    const std::string good = makePe(versionTree({kFrench, kEnglish}));
    ASSERT_EQ(fileVersionFromBytes(good), "9.1.0.12");
    // Every prefix shorter than the whole file, down to zero bytes, must give an empty string
    // rather than a partial read.
    for (size_t length = 0; length < good.size(); ++length)
        ASSERT_EQ(fileVersionFromBytes(std::string_view(good).substr(0, length)), "") << length;
}

TEST(FileVersionPe, DamagedFilesGiveNothing)
{
    const std::string tree = versionTree({kEnglish});
    struct Case {
        const char *name;
        size_t at;
        unsigned width;
        uint64_t value;
    };
    // kTypeDir + 28 is the offset field of the second type entry (16 + 8 + 4), and kLangDir + 20
    // is the language entry's offset field. kTreeAt + 6 is the first key character after the
    // six-byte node header.
    const Case cases[] = {
        {"PE header beyond the end", 0x3C, 4, 0xFFFFFF00},
        {"neither PE32 nor PE32+", kOptionalAt, 2, 0x107},
        {"resources outside every section", resourceDirectoryEntryAt(false), 4, 0x9000},
        {"subdirectory outside the section", kRsrcFileAt + kTypeDir + 28, 4, kSubdirectory | 0x7FFFFFF0},
        {"directory where the data entry belongs", kRsrcFileAt + kLangDir + 20, 4, kSubdirectory | kTypeDir},
        {"data larger than the section", kRsrcFileAt + kDataEntry + 4, 4, tree.size() + 1},
        {"tree of zero length", kRsrcFileAt + kTreeAt, 2, 0},
        {"tree longer than its data", kRsrcFileAt + kTreeAt, 2, tree.size() + 4},
        {"not a VS_VERSION_INFO", kRsrcFileAt + kTreeAt + 6, 2, 'X'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = makePe(tree);
        put(file, c.at, c.value, c.width);
        EXPECT_EQ(fileVersionFromBytes(file), "");
    }
}

// ---- ELF files ---------------------------------------------------------------------------

// An ELF file with sections: null, ".zepversion" holding `version`, ".shstrtab".
std::string makeElf(bool is64, bool bigEndian, std::string_view version)
{
    // Header size, section-entry size and the width of offset words differ between the 32- and
    // 64-bit layouts; every multi-byte field is written in the chosen byte order.
    const size_t headerSize = is64 ? 64 : 52;
    const size_t entrySize = is64 ? 64 : 40;
    const unsigned word = is64 ? 8 : 4;
    // Name offsets into this table are 1 for .zepversion and 13 for .shstrtab (1 + 11 characters +
    // NUL), 23 bytes in all.
    const std::string names("\0.zepversion\0.shstrtab\0", 23);

    std::string file("\x7F" "ELF", 4);
    // Identification bytes 4 to 6 are the class (1 for 32-bit, 2 for 64-bit), the data encoding (1
    // little, 2 big) and the version.
    file += static_cast<char>(is64 ? 2 : 1);
    file += static_cast<char>(bigEndian ? 2 : 1);
    file += '\1';
    file.resize(headerSize, '\0');
    const size_t versionAt = file.size();
    file += version;
    const size_t namesAt = file.size();
    file += names;
    pad4(file);
    const size_t tableAt = file.size();

    // Sets the section-table offset, the entry size, the entry count 3 and index 2 for the
    // section-name table.
    put(file, is64 ? 0x28 : 0x20, tableAt, word, bigEndian);
    put(file, is64 ? 0x3A : 0x2E, entrySize, 2, bigEndian);
    put(file, is64 ? 0x3C : 0x30, 3, 2, bigEndian);
    put(file, is64 ? 0x3E : 0x32, 2, 2, bigEndian);
    const std::pair<size_t, size_t> contents[] = {{versionAt, version.size()}, {namesAt, names.size()}};
    const uint32_t nameOffsets[] = {1, 13};
    // Entry 0 stays all zero as the null section; entries 1 and 2 each get a name offset, type,
    // file offset and size.
    file.resize(tableAt + 3 * entrySize, '\0');
    for (size_t i = 0; i < 2; ++i) {
        const size_t at = tableAt + (i + 1) * entrySize;
        put(file, at, nameOffsets[i], 4, bigEndian);
        put(file, at + 4, i == 0 ? 1 : 3, 4, bigEndian);       // PROGBITS, STRTAB
        put(file, at + (is64 ? 0x18 : 0x10), contents[i].first, word, bigEndian);
        put(file, at + (is64 ? 0x20 : 0x14), contents[i].second, word, bigEndian);
    }
    return file;
}

TEST(FileVersionElf, ReadsTheVersionSectionOfEveryLayout)
{
    for (const bool is64 : {false, true}) {
        for (const bool big : {false, true}) {
            SCOPED_TRACE(std::string(is64 ? "64" : "32") + (big ? " big" : " little"));
            // The section holds a NUL and then junk, so the version must end at the first NUL.
            const std::string file = makeElf(is64, big, std::string("1.2.3.4\0junk", 12));
            EXPECT_EQ(fileVersionFromBytes(file), "1.2.3.4");
            for (size_t length = 0; length < file.size(); ++length)
                ASSERT_EQ(fileVersionFromBytes(std::string_view(file).substr(0, length)), "") << length;
        }
    }
    EXPECT_EQ(fileVersionFromBytes(makeElf(true, false, "5.6")), "5.6");  // no NUL at all
}

TEST(FileVersionElf, OurOwnExecutableCarriesTheBuildVersion)
{
    // ZEP_FILE_VERSION comes from the build, and a system shell is expected to read as empty.
    EXPECT_EQ(readFileVersion("/proc/self/exe"), ZEP_FILE_VERSION);
    EXPECT_EQ(readFileVersion("/bin/sh"), "");
}

} // namespace
} // namespace zep
