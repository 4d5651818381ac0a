/*
 * Tests TMsg's field encoders and its file reading and writing with GoogleTest. Table-driven cases
 * pin the static encoders textField, countField, signedField and parseNumber. One test then writes
 * the same tables through an open TMsg to show the instance writers emit exactly those bytes.
 * signedField's rounding is compared with a reference built from std::to_chars over tens of
 * thousands of seeded random values and near-ties. The file tests each get their own temporary
 * directory from a fixture and cover creating, appending, case-insensitive opening, reads relative
 * to a record position, skipping, sizes, mixed reads and writes, unopenable paths, overwriting in
 * place and a full device.
 */
#include "msgfile/TMsg.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zep {
namespace {

using namespace std::string_literals;
using test::readFile;
using test::TempDir;
using test::writeFile;

// The non-finite values pin what the numeric encoders give: NaN encodes as zeros, infinity as all
// nines, and minus infinity as '-' followed by nines.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Lets the wide signed cases spell their expected digits without counting zeros by hand. For
// example, zeros(13) plus "125" fills the 15+1 digits of a 15.1 field.
std::string zeros(std::size_t n)
{
    return std::string(n, '0');
}

// ---- field encodings ----

struct TextCase {
    std::string text;
    // A width of zero or below gives an empty field, not an error.
    int width;
    // The text cut at the right to the width, or padded on the right with blanks.
    std::string expected;
};

// Each row shows one rule: cutting, right padding with blanks, bytes counted instead of
// characters, and an empty result for widths of zero or below.
const TextCase kTextCases[] = {
    {"", 5, "     "},
    {"ABCDEFG", 3, "ABC"},
    {"AB", 4, "AB  "},
    {"\xE4\xF6\xFC", 2, "\xE4\xF6"}, // Windows-1252 bytes: widths count bytes
    {"ABC", 0, ""},
    {"ABC", -2, ""},
};

struct CountCase {
    int width;
    double number;
    std::string expected;
};

// Counts drop the fraction and pad with leading zeros, and a value too big for the width saturates
// at all nines. A negative value spends one byte of the width on '-': {3, -1234} leaves two digits
// and gives "-99", and a width of 1 leaves room for the sign alone.
const CountCase kCountCases[] = {
    {5, 42.9, "00042"},
    {5, 0.0, "00000"},
    {5, 99999.99, "99999"},              // truncated, not rounded up to six digits
    {20, 1e19, "10000000000000000000"},  // beyond long long
    {3, 1000.0, "999"},                  // saturated
    {3, 1e300, "999"},
    {4, -42.9, "-042"},
    {4, -0.5, "0000"},                   // truncates to zero: no sign
    {3, -1234.0, "-99"},
    {1, -5.0, "-"},
    {4, kNaN, "0000"},
    {4, kInf, "9999"},
    {4, -kInf, "-999"},
    {0, 5.0, ""},
    {-1, 5.0, ""},
};

// intDigits and decDigits are the digits before and after an implied decimal point. The field is
// one sign byte followed by intDigits+decDigits digits, with no point written.
struct SignedCase {
    int intDigits;
    int decDigits;
    double number;
    std::string expected;
};

// Values are rounded to decDigits places and written scaled. For example, 12.346 at 2 decimals
// rounds to 12.35, giving the digits 1235, which are padded to eight as 00001235. Too many digits
// saturate to all nines. A negative count on either side gives an empty field, while 0.0 digits
// still gives the sign.
const SignedCase kSignedCases[] = {
    {6, 2, 12.346, "+00001235"},
    {6, 2, -12.5, "-00001250"},
    {6, 2, 0.0, "+00000000"},
    {15, 1, 12.5, "+" + zeros(13) + "125"},
    {16, 2, -2.5, "-" + zeros(15) + "250"},
    {3, 0, 42.0, "+042"},                // no decimals: still 1+i digits in all
    {3, 0, 2.5, "+002"},                 // an exact binary tie goes to even, as in printf
    {0, 2, 0.35, "+35"},                 // the leading zero of "0.35" is not a digit
    {21, 0, 1e20, "+100000000000000000000"},
    {2, 1, 999.0, "+999"},               // saturated, sign kept
    {2, 1, -123.4, "-999"},
    {2, 2, 99.999, "+9999"},             // rounding carries into a fifth digit
    {4, 2, -0.001, "-000000"},           // the sign follows the value, not its rounding
    {3, 1, kNaN, "+0000"},
    {3, 1, kInf, "+9999"},
    {3, 1, -kInf, "-9999"},
    {0, 0, 5.0, "+"},
    {-1, 2, 5.0, ""},
    {2, -1, 5.0, ""},
};

// The static encoders need no file, so every table case is checked without I/O. SCOPED_TRACE tags
// any failure with the case that produced it.
TEST(TMsgEncoding, FieldsFollowTheirRulesAndKeepTheirWidth)
{
    for (const TextCase &c : kTextCases) {
        SCOPED_TRACE("text \"" + c.text + "\" width " + std::to_string(c.width));
        EXPECT_EQ(TMsg::textField(c.text, c.width), c.expected);
    }
    for (const CountCase &c : kCountCases) {
        SCOPED_TRACE("count width " + std::to_string(c.width) + " value " + std::to_string(c.number));
        EXPECT_EQ(TMsg::countField(c.width, c.number), c.expected);
    }
    for (const SignedCase &c : kSignedCases) {
        SCOPED_TRACE("signed " + std::to_string(c.intDigits) + "." + std::to_string(c.decDigits)
                     + " value " + std::to_string(c.number));
        EXPECT_EQ(TMsg::signedField(c.intDigits, c.decDigits, c.number), c.expected);
    }
}

// The file must equal the concatenated expected fields of every table, empty and saturated ones
// included. This shows the writers add no separators and encode as the static functions do.
TEST(TMsgEncoding, WritersWriteExactlyTheEncodedFields)
{
    TempDir dir;
    const std::string path = dir.file("fields.pld");
    std::string expected;
    {
        // The file is read back only after this block ends and the object is destroyed, so the
        // written bytes are on disk by then.
        TMsg msg(path, true, true);
        ASSERT_TRUE(msg.isOpen());
        for (const TextCase &c : kTextCases) {
            msg.WriteField(c.text, c.width);
            expected += c.expected;
        }
        for (const CountCase &c : kCountCases) {
            msg.WriteCount(c.width, c.number);
            expected += c.expected;
        }
        for (const SignedCase &c : kSignedCases) {
            msg.WriteSigned(c.intDigits, c.decDigits, c.number);
            expected += c.expected;
        }
    }
    EXPECT_EQ(readFile(path), expected);
}

// Restores LC_NUMERIC when a test has changed it.
class NumericLocale {
public:
    // The current locale name is copied into a std::string, because the buffer that setlocale
    // returns may be overwritten by the next setlocale call.
    NumericLocale() : m_previous(std::setlocale(LC_NUMERIC, nullptr)) {}
    // Restoring the locale in the destructor keeps a changed LC_NUMERIC from leaking into later
    // tests, even when an assertion or a skip leaves the test early.
    ~NumericLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }

    // Switches to an installed locale whose decimal separator is a comma.
    bool useDecimalComma()
    {
        // Several names are tried because installed locale names differ between systems. A name
        // counts only if setlocale accepts it and its decimal point really is a comma.
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8",
                                 "ru_RU.UTF-8"}) {
            if (std::setlocale(LC_NUMERIC, name) && std::string_view(std::localeconv()->decimal_point) == ",")
                return true;
        }
        // Returning false lets the caller skip instead of failing. Any locale set along the way is
        // undone by the destructor.
        return false;
    }

private:
    std::string m_previous;
};

// The signed encoding straight from the exact decimal form of the value (to_chars, which
// rounds the exact binary value, ties to even): the reference the fast rounding must meet.
std::string signedByExactDecimal(int intDigits, int decDigits, double number)
{
    // The callers ask for at most six decimals, and the largest double has 309 integer digits, so
    // 400 bytes hold the fixed form with room to spare.
    char text[400];
    // Only the magnitude is formatted, and the sign is added from the value afterwards. So -0.001
    // at two decimals gets '-' even though its digits round to zero.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, std::fabs(number), std::chars_format::fixed, decDigits);
    EXPECT_EQ(ec, std::errc());
    std::string digits;
    // This keeps the digits without the point and drops leading zeros. "0.35" becomes "35", and
    // "0.00" becomes empty, which the padding below turns into all zeros.
    for (const char *p = text; p != end; ++p) {
        if (*p != '.' && (*p != '0' || !digits.empty()))
            digits += *p;
    }
    const auto width = static_cast<std::size_t>(intDigits + decDigits);
    // More digits than the field holds saturate to all nines; otherwise zeros are added on the
    // left. For example, 1235 at width 8 becomes 00001235.
    digits = digits.size() > width ? std::string(width, '9') : std::string(width - digits.size(), '0') + digits;
    return (number >= 0 ? "+" : "-") + digits;
}

TEST(TMsgEncoding, RoundingAgreesWithTheExactDecimalFormOfTheValue)
{
    // Values of every size a field meets, and the hard ones: ties in decimal that are not
    // ties in binary (2.675, 1.005), exact binary ties (0.125, 2.5), and values next to them.
    std::vector<double> values = {2.675, 1.005, 0.125, 2.5, 0.5, 1.5, 0.045, 1234.5675, 4503599627370495.5,
                                  4503599627370496.0, 1e15 + 0.5, 0.0049999999999999999, 9.995, 99.995};
    // A fixed seed gives the same values on every run, so any failure can be reproduced.
    std::mt19937_64 random(20261212);
    // Mantissas in [1,10) with exponents from -8 to 17 spread the values from 1e-8 to just under
    // 1e18. At six decimals some exceed 20 digits, which exercises saturation as well.
    std::uniform_int_distribution<int> exponent(-8, 17);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    for (int i = 0; i < 20000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    for (int i = 0; i < 5000; ++i) {
        // Each value ends in 5 one place past 0 to 5 decimals, for example (1234 + 0.5) / 100 =
        // 12.345, a decimal tie at two places that is usually not exact in binary. Its two
        // neighbouring doubles are added so both sides of the tie get tested.
        const double tie = (static_cast<double>(random() % 2000000) + 0.5) / std::pow(10.0, static_cast<int>(random() % 6));
        values.push_back(tie);
        values.push_back(std::nextafter(tie, 0.0));
        values.push_back(std::nextafter(tie, 1e300));
    }
    // Only the first ten mismatches are reported. Once the cap is reached, the decimals loop stops
    // at once for every remaining value, so one systematic error cannot flood the output.
    int failures = 0;
    for (const double v : values) {
        for (int decimals = 0; decimals <= 6 && failures < 10; ++decimals) {
            // Both signs are tried, so rounding that depended on the sign would show up.
            for (const double number : {v, -v}) {
                // Twenty integer digits keep most values clear of saturation, so the rounded
                // digits themselves get compared.
                const std::string expected = signedByExactDecimal(20, decimals, number);
                if (TMsg::signedField(20, decimals, number) != expected) {
                    ADD_FAILURE() << number << " to " << decimals << " decimals: " << TMsg::signedField(20, decimals, number)
                                  << ", not " << expected;
                    ++failures;
                }
            }
        }
    }
}

// The expected bytes are those of the C locale: 12.346 gives +00001235 and 42.9 gives 00042. So
// the encoders' output must not depend on LC_NUMERIC.
TEST(TMsgEncoding, DecimalCommaLocaleDoesNotChangeNumbers)
{
    // Declared first, so it is destroyed last and restores the locale after the file and directory
    // are gone.
    NumericLocale locale;
    if (!locale.useDecimalComma())
        GTEST_SKIP() << "no locale with a decimal comma is installed here; the check runs where one is";
    TempDir dir;
    const std::string path = dir.file("signed.pld");
    {
        TMsg msg(path, true, true);
        msg.WriteSigned(6, 2, 12.346);
        msg.WriteCount(5, 42.9);
    }
    EXPECT_EQ(readFile(path), "+0000123500042");
    EXPECT_EQ(TMsg::signedField(6, 2, -12.5), "-00001250");
}

TEST(TMsgEncoding, ParseNumberAcceptsOnlyBlanksSignAndDigits)
{
    // A valid number is optional leading blanks, at most one sign, then digits to the end.
    // Trailing blanks, a lone sign, any other byte or a value outside the long long range all give
    // 0, the same result that "0" itself gives.
    const struct {
        std::string text;
        long long expected;
    } cases[] = {
        {"  123", 123},
        {"0042", 42},
        {"-42", -42},
        {" +42", 42},
        {"123  ", 0},
        {"", 0},
        {"   ", 0},
        {"+", 0},
        {"-", 0},
        {"12a", 0},
        {"+-1", 0},
        {"- 1", 0},
        {"1.5", 0},
        {"9223372036854775807", std::numeric_limits<long long>::max()},
        {"-9223372036854775808", std::numeric_limits<long long>::min()},
        {"9223372036854775808", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(TMsg::parseNumber(c.text), c.expected);
    }
}

// ---- files ----

class TMsgFile : public ::testing::Test {
protected:
    std::string path(std::string_view name = "msg.txt") const { return m_dir.file(name); }

    // directory_iterator order is unspecified. Callers compare the result only with a one-name
    // list, so the order never matters.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto &entry : std::filesystem::directory_iterator(m_dir.path()))
            out.push_back(entry.path().filename().string());
        return out;
    }

    TempDir m_dir;
};

// LineCount is 2 even though three CR LFs are written, so the line end added by WritePair is not
// counted.
TEST_F(TMsgFile, WritesLinesTextBuffersAndPairs)
{
    {
        TMsg msg(path(), true, true);
        ASSERT_TRUE(msg.isOpen());
        msg.WriteLine("STATUS");
        msg.WriteText("AB");
        // As a C string this literal ends at its zero byte, so only CD is written. The null
        // pointer on the next line writes nothing.
        msg.WriteBuffer("CD\0EF");
        msg.WriteBuffer(nullptr);
        msg.WriteLine("");
        msg.WritePair("KEY", "VALUE");
        // The std::string literal keeps its zero byte, and WriteText writes it and the 8-bit byte
        // unchanged.
        msg.WriteText("\0\xE4"s);
        EXPECT_EQ(msg.LineCount(), 2);
        EXPECT_TRUE(msg.Flush());
    }
    EXPECT_EQ(readFile(path()), "STATUS\r\nABCD\r\nKEY=VALUE\r\n\0\xE4"s);
}

TEST_F(TMsgFile, CreationForWritingHonoursOverwrite)
{
    // A missing file is created with either setting, even when nothing is written. Names match
    // without regard to case: appending keeps the existing ABC.TXT, while overwriting leaves only
    // the lower-case name that was asked for.
    const struct {
        const char *label;
        std::string existing; // name of a file holding "OLD\r\n" beforehand; empty: none
        std::string opened;
        bool overwrite;
        std::string written;
        std::string resultName;
        std::string resultBytes;
    } cases[] = {
        {"existing, overwrite", "msg.txt", "msg.txt", true, "NEW", "msg.txt", "NEW"},
        {"existing, append", "msg.txt", "msg.txt", false, "NEW", "msg.txt", "OLD\r\nNEW"},
        {"missing, overwrite", "", "msg.txt", true, "NEW", "msg.txt", "NEW"},
        {"missing, append", "", "msg.txt", false, "NEW", "msg.txt", "NEW"},
        {"missing, nothing written", "", "msg.txt", false, "", "msg.txt", ""},
        {"other case, append", "ABC.TXT", "abc.txt", false, "NEW", "ABC.TXT", "OLD\r\nNEW"},
        {"other case, overwrite", "ABC.TXT", "abc.txt", true, "NEW", "abc.txt", "NEW"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The directory is emptied so each case starts from only its own existing file.
        for (const std::string &name : names())
            std::filesystem::remove(path(name));
        if (!c.existing.empty())
            writeFile(path(c.existing), "OLD\r\n");
        {
            TMsg msg(path(c.opened), true, c.overwrite);
            ASSERT_TRUE(msg.isOpen());
            // fileName gives the path as it was asked for, even when the file on disk has another
            // case.
            EXPECT_EQ(msg.fileName(), path(c.opened));
            msg.WriteText(c.written);
        }
        // Exactly one file may remain, so overwriting a differently cased file must not leave
        // both.
        EXPECT_EQ(names(), std::vector<std::string>{c.resultName});
        EXPECT_EQ(readFile(path(c.resultName)), c.resultBytes);
    }
}

TEST_F(TMsgFile, OpensForReadingWithoutRegardToCase)
{
    writeFile(path("ABC.TXT"), "LINE\r\n");
    TMsg msg(path("abc.txt"), false, false);
    ASSERT_TRUE(msg.isOpen());
    EXPECT_EQ(msg.ReadLine(), "LINE");
}

TEST_F(TMsgFile, AcceptsLongPaths)
{
    // Four 61-byte directory steps plus "/" and a 104-byte file name add 349 bytes to the
    // temporary path. The assertion checks that the total passes 350.
    std::string dir = m_dir.path();
    for (int i = 0; i < 4; ++i)
        dir += "/" + std::string(60, static_cast<char>('a' + i));
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/" + std::string(100, 'f') + ".txt";
    ASSERT_GT(file.size(), 350u);
    {
        TMsg msg(file, true, true);
        ASSERT_TRUE(msg.isOpen());
        msg.WriteLine("LONG");
    }
    TMsg msg(file, false, false);
    EXPECT_EQ(msg.ReadLine(), "LONG");
}

TEST_F(TMsgFile, ReadLineSplitsAtLineFeedsAndDropsCarriageReturns)
{
    // A line ends at LF, and CR bytes are dropped wherever they occur, so "A\rB" reads as AB.
    // AtEnd turns true once a read reaches the end without finding an LF, which is why "CD"
    // without a line end already reports it.
    struct Step {
        std::string text;
        bool atEnd;
        // The byte offset of the record position after this read: just past the LF it consumed, or
        // the file size.
        std::int64_t record;
    };
    const struct {
        const char *label;
        std::string content;
        std::vector<Step> steps;
    } cases[] = {
        {"CR LF at the end", "AB\r\nCD\r\n", {{"AB", false, 4}, {"CD", false, 8}, {"", true, 8}, {"", true, 8}}},
        {"no final line end", "AB\r\nCD", {{"AB", false, 4}, {"CD", true, 6}, {"", true, 6}}},
        {"lone CR inside a line", "A\rB\r\nC", {{"AB", false, 5}, {"C", true, 6}}},
        {"LF only and empty lines", "\n\nX\n", {{"", false, 1}, {"", false, 2}, {"X", false, 4}, {"", true, 4}}},
        {"zero and 8-bit bytes kept", "A\0\xE4\n"s, {{"A\0\xE4"s, false, 4}, {"", true, 4}}},
        {"empty file", "", {{"", true, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(path(), c.content);
        TMsg msg(path(), false, false);
        ASSERT_TRUE(msg.isOpen());
        EXPECT_EQ(msg.RecordPosition(), 0);
        for (const Step &step : c.steps) {
            EXPECT_EQ(msg.ReadLine(), step.text);
            EXPECT_EQ(msg.AtEnd(), step.atEnd);
            EXPECT_EQ(msg.RecordPosition(), step.record);
        }
    }
}

// 30 bytes: "REC01" "  123" "123  " "-0042" "+17" "AB\0CD" "XY"
const std::string kRecord = "REC01  123123  -0042+17AB\0CDXY"s;

TEST_F(TMsgFile, ReadFieldAndReadNumberWorkFromTheRecordPosition)
{
    // The s suffix keeps the embedded zero byte; without it the string would stop at that byte and
    // the offsets would not match.
    ASSERT_EQ(kRecord.size(), 30u);
    writeFile(path(), kRecord);
    // A field that runs past the end of the file reads as empty, not partial, and a zero byte ends
    // its text. ReadNumber follows the parseNumber rules, so "123  " and "REC01" give 0.
    const struct {
        std::int64_t offset;
        int width;
        std::string text;
        long long number;
    } cases[] = {
        {0, 5, "REC01", 0},
        {5, 5, "  123", 123},
        {10, 5, "123  ", 0},
        {15, 5, "-0042", -42},
        {20, 3, "+17", 17},
        {23, 5, "AB", 0},               // a zero byte ends the field
        {27, 3, "DXY", 0},
        {27, 15, "", 0},                // runs past the end
        {30, 1, "", 0},
        {0, 0, "", 0},
    };
    TMsg msg(path(), false, false);
    ASSERT_TRUE(msg.isOpen());
    // Offsets are relative to the record position and may be negative. Each case is read from base
    // 0 and again from base 7 with the offset reduced by 7, and neither read moves the record
    // position.
    for (const std::int64_t record : {0, 7}) {
        msg.SetRecord(record);
        for (const auto &c : cases) {
            SCOPED_TRACE("record " + std::to_string(record) + " offset " + std::to_string(c.offset));
            EXPECT_EQ(msg.ReadField(c.offset - record, c.width), c.text);
            EXPECT_EQ(msg.ReadNumber(c.offset - record, c.width), c.number);
        }
        EXPECT_EQ(msg.RecordPosition(), record);
    }
}

TEST_F(TMsgFile, FieldsHereFollowOneAnother)
{
    writeFile(path(), kRecord);
    TMsg msg(path(), false, false);
    msg.SetRecord(5);
    // Reads start at the record position, 5, and each one moves an inner cursor past its field: 5,
    // 10, 15 and 20 here. The last read, 15 bytes from 23, runs past the 30-byte end and gives
    // empty.
    EXPECT_EQ(msg.ReadNumberHere(5), 123);
    EXPECT_EQ(msg.ReadFieldHere(5), "123  ");
    EXPECT_EQ(msg.ReadNumberHere(5), -42);
    EXPECT_EQ(msg.ReadFieldHere(3), "+17");
    EXPECT_EQ(msg.ReadFieldHere(15), "");
    EXPECT_EQ(msg.RecordPosition(), 5);
}

TEST_F(TMsgFile, ReadsFieldsWiderThan255Bytes)
{
    writeFile(path(), std::string(300, 'x') + "END");
    TMsg msg(path(), false, false);
    // After a 300-byte ReadField, ReadFieldHere continues at 300. So field widths are not limited
    // to a byte-sized length, and ReadField also sets the cursor that the Here readers continue
    // from.
    EXPECT_EQ(msg.ReadField(0, 300), std::string(300, 'x'));
    EXPECT_EQ(msg.ReadFieldHere(3), "END");
}

// A positive skip moves the record position by that many bytes without reading, so it can pass the
// end. Zero or a negative value moves past the next LF, or to the end when no LF is left, and does
// nothing once at the end.
TEST_F(TMsgFile, SkipRecordMovesByWidthOrPastTheNextLine)
{
    writeFile(path(), "R1xxR2yyR3zz\r\nNEXT\nLAST");
    TMsg msg(path(), false, false);
    for (const char *id : {"R1", "R2", "R3"}) {
        EXPECT_EQ(msg.ReadField(0, 2), id);
        msg.SkipRecord(4);
    }
    EXPECT_EQ(msg.RecordPosition(), 12);
    msg.SkipRecord(0);
    EXPECT_EQ(msg.RecordPosition(), 14);
    msg.SkipRecord(-1);
    EXPECT_EQ(msg.RecordPosition(), 19);
    EXPECT_EQ(msg.ReadField(0, 4), "LAST");
    msg.SkipRecord(0);
    EXPECT_EQ(msg.RecordPosition(), 23);
    msg.SkipRecord(0);
    EXPECT_EQ(msg.RecordPosition(), 23);
    msg.SkipRecord(100); // no read: the record position may pass the end
    EXPECT_EQ(msg.RecordPosition(), 123);
    EXPECT_EQ(msg.ReadField(0, 1), "");
}

TEST_F(TMsgFile, FileSizeReturnsToTheRecordPosition)
{
    writeFile(path(), "0123456789");
    TMsg msg(path(), false, false);
    msg.SetRecord(4);
    EXPECT_EQ(msg.ReadFieldHere(2), "45");
    EXPECT_EQ(msg.FileSize(), 10);
    // After FileSize the cursor is back at the record position, so this read starts again at 4 and
    // gives 456, not 678.
    EXPECT_EQ(msg.ReadFieldHere(3), "456");
}

TEST_F(TMsgFile, FileSizeCountsPendingWritesAndWritesStillAppend)
{
    {
        TMsg msg(path(), true, true);
        msg.WriteText("ABC");
        // The size counts bytes not yet on disk, 3 then 5, and measuring does not change where the
        // next write goes.
        EXPECT_EQ(msg.FileSize(), 3);
        msg.WriteText("DE");
        EXPECT_EQ(msg.FileSize(), 5);
    }
    EXPECT_EQ(readFile(path()), "ABCDE");
}

TEST_F(TMsgFile, ReadAllReturnsEveryByte)
{
    // CR LF, a zero byte and 0xFF ahead of a long run show that no byte is translated or dropped.
    // An open empty file gives empty text and size 0, unlike the -1 of an unopened file.
    const std::string content = "A\r\n\0\xFF"s + std::string(70000, 'z');
    writeFile(path(), content);
    TMsg msg(path(), false, false);
    EXPECT_EQ(msg.ReadAll(), content);
    writeFile(path("empty.txt"), "");
    TMsg empty(path("empty.txt"), false, false);
    ASSERT_TRUE(empty.isOpen());
    EXPECT_EQ(empty.ReadAll(), "");
    EXPECT_EQ(empty.FileSize(), 0);
}

TEST_F(TMsgFile, MixedReadsAndWritesKeepTheFileIntact)
{
    writeFile(path(), "0123456789");
    {
        // Opened for writing without overwrite, the file can also be read. Every write appends at
        // the end whatever the reads did, which gives 10 + 4 + "E\r\n" = 17 bytes.
        TMsg msg(path(), true, false);
        msg.WriteText("AB");
        EXPECT_EQ(msg.ReadField(0, 3), "012");
        msg.WriteText("CD");
        EXPECT_EQ(msg.ReadFieldHere(2), ""); // right after a write: at the end
        msg.SetRecord(10);
        EXPECT_EQ(msg.ReadLine(), "ABCD");
        EXPECT_TRUE(msg.AtEnd());
        msg.WriteLine("E");
        EXPECT_EQ(msg.FileSize(), 17);
    }
    EXPECT_EQ(readFile(path()), "0123456789ABCDE\r\n");
    {
        TMsg msg(path(), true, true); // write-only: reads fail, writes go on
        msg.WriteText("AB");
        msg.ReadField(0, 1);
        msg.ReadLine();
        msg.WriteText("CD");
    }
    // Overwriting cleared the old content, the failed reads changed nothing, and the two writes
    // joined.
    EXPECT_EQ(readFile(path()), "ABCD");
}

TEST_F(TMsgFile, UnopenableFilesGiveEmptyResults)
{
    std::filesystem::create_directory(path("subdir"));
    const struct {
        const char *label;
        std::string path;
        bool forWriting;
        bool overwrite;
    } cases[] = {
        {"missing file", path("missing.txt"), false, false},
        {"missing directory, overwrite", path("nodir/new.txt"), true, true},
        {"missing directory, append", path("nodir/new.txt"), true, false},
        {"directory", path("subdir"), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TMsg msg(c.path, c.forWriting, c.overwrite);
        EXPECT_FALSE(msg.isOpen());
        EXPECT_EQ(msg.fileName(), c.path);
        msg.WriteLine("X");
        msg.WriteField("X", 3);
        msg.WriteSigned(3, 1, 1.0);
        msg.SkipRecord(0);
        EXPECT_EQ(msg.ReadField(0, 1), "");
        EXPECT_EQ(msg.ReadFieldHere(1), "");
        EXPECT_EQ(msg.ReadNumber(0, 1), 0);
        EXPECT_EQ(msg.ReadNumberHere(1), 0);
        EXPECT_EQ(msg.ReadLine(), "");
        EXPECT_TRUE(msg.AtEnd());
        EXPECT_EQ(msg.FileSize(), -1);
        EXPECT_EQ(msg.ReadAll(), "");
    }
    EXPECT_FALSE(std::filesystem::exists(path("missing.txt")));
    EXPECT_FALSE(std::filesystem::exists(path("nodir")));
}

TEST_F(TMsgFile, OverwriteReplacesBytesAndLaterWritesGoOnAtTheEnd)
{
    {
        TMsg msg(path(), true, true);
        msg.WriteText("*AA000000");
        msg.WriteText(std::string(300000, 'x')); // past the write buffer: part of it is on disk
        // Bytes are replaced at an absolute offset: countField(6, 42) = "000042" covers the zeros
        // at offset 3, even though part of the data is already on disk. The next write still
        // appends at the end.
        EXPECT_TRUE(msg.Overwrite(3, TMsg::countField(6, 42)));
        msg.WriteText("END");
        EXPECT_TRUE(msg.Flush());
    }
    EXPECT_EQ(readFile(path()), "*AA000042" + std::string(300000, 'x') + "END");

    TMsg closed(path("nodir/none.txt"), true, true);
    // Overwrite returns false for an unopened file and for a negative offset.
    EXPECT_FALSE(closed.Overwrite(0, "A"));
    TMsg msg(path("short.txt"), true, true);
    EXPECT_FALSE(msg.Overwrite(-1, "A"));
}

TEST(TMsgDiskFull, FailedWritesDoNotCrash)
{
    // Writes to /dev/full fail for lack of space. The test checks that the failures neither crash
    // nor stop the line count, and that Flush reports false.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    // Never with overwrite: that would delete the device first.
    TMsg msg("/dev/full", true, false);
    ASSERT_TRUE(msg.isOpen());
    for (int i = 0; i < 20000; ++i)
        msg.WriteField("FIELD", 16);
    msg.WriteLine("END");
    EXPECT_EQ(msg.LineCount(), 1);
    EXPECT_FALSE(msg.Flush()); // the cut-short file is reported
}

} // namespace
} // namespace zep
