// TMsg: buffered stdio on one flat file, 64-bit offsets throughout.
//
// Field encodings (a field is never written wider than its width, whatever the value):
//   text   width w: the first w bytes of the value, padded on the right with blanks.
//   count  width w: the value truncated toward zero, in decimal, padded on the left with "0".
//   signed i.d:     "+" for values of 0 or more, "-" otherwise, then the magnitude rounded to
//                   d decimals (ties as printf's "%.*f": exact binary ties go to even) written
//                   as exactly i+d digits without a decimal point: 1+i+d bytes in all.
// Numbers are formatted with std::to_chars, so the locale's decimal separator never matters.
// Out-of-range values, decided once in fitDigits() for the writers and the static encoders:
//   - digits that do not fit are written as all "9" (saturated); a signed field keeps its sign;
//   - a negative count is "-" and width-1 digits of its magnitude, saturated likewise
//     (width 1 gives "-" alone);
//   - NaN is written as 0 ("+000..." for a signed field); infinities saturate;
//   - width <= 0 (or a negative intDigits/decDigits) writes nothing.
// Paths of any length are accepted (there is no 129-character limit), and read widths are not
// capped at 255.
#include "msgfile/TMsg.h"

#include "platform/FileNames.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <iterator>
#include <limits>
#include <sys/stat.h>
#include <sys/types.h>

namespace zep {
namespace {

static_assert(sizeof(off_t) >= sizeof(std::int64_t), "fseeko/ftello need 64-bit offsets");

// Integer digits of the largest finite double.
constexpr std::size_t kMaxIntegerDigits = std::numeric_limits<double>::max_exponent10 + 1;

// The one saturation rule: |number| (not NaN) rounded to `decimals` places and written as
// exactly `digits` decimal digits without a point, padded on the left with "0", at `out`; a
// value whose significant digits do not fit is written as all "9".
// |number| rounded to `decimals` places, times 10^decimals, as a whole number, when that is
// below 2^52 and the product is not halfway between two whole numbers: p = |number| * 10^d
// is then within half a unit of its last place of the exact product, which can never carry
// it across the halfway point, so rounding p to the nearest whole number rounds the exact
// product. The halfway cases are left to to_chars, which rounds the exact binary value.
bool scaledWhole(double magnitude, int decimals, std::uint64_t &whole)
{
    static constexpr double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (decimals < 0 || decimals >= static_cast<int>(std::size(kScale)))
        return false;
    const double p = magnitude * kScale[decimals];
    if (!(p < 4503599627370496.0)) // 2^52; also false for NaN
        return false;
    const double r = std::nearbyint(p);
    if (std::fabs(p - r) == 0.5)
        return false;
    whole = static_cast<std::uint64_t>(r);
    return true;
}

// Writes `whole` as exactly `digits` digits, zero-padded, or all "9" when it has more.
void fitWhole(char *out, std::uint64_t whole, std::size_t digits)
{
    char *at = out + digits;
    while (whole != 0 && at != out) {
        *--at = static_cast<char>('0' + whole % 10);
        whole /= 10;
    }
    if (whole != 0) {
        std::fill(out, out + digits, '9');
        return;
    }
    std::fill(out, at, '0');
}

void fitDigits(char *out, double number, int decimals, std::size_t digits)
{
    const double magnitude = std::fabs(number); // also turns -0.0 into 0, which prints no "-"
    std::uint64_t whole = 0;
    if (scaledWhole(magnitude, decimals, whole)) {
        fitWhole(out, whole, digits);
        return;
    }
    // Room for the integer digits of any double, the point and the decimals: on the stack
    // for the few decimals fields have.
    const std::size_t room = kMaxIntegerDigits + 2 + static_cast<std::size_t>(decimals);
    char onStack[kMaxIntegerDigits + 2 + 16];
    std::string onHeap;
    char *text = onStack;
    if (room > sizeof onStack) {
        onHeap.resize(room);
        text = onHeap.data();
    }
    const auto [end, ec] = std::isinf(magnitude)
                               ? std::to_chars_result{text, std::errc::value_too_large}
                               : std::to_chars(text, text + room, magnitude, std::chars_format::fixed, decimals);
    // The significant digits: those after the leading zeros, the point left out.
    const char *first = text;
    while (first != end && (*first == '0' || *first == '.'))
        ++first;
    const char *last = end;
    const std::size_t significant = static_cast<std::size_t>(last - first) - (std::find(first, last, '.') != last ? 1 : 0);
    if (ec != std::errc() || significant > digits) {
        std::fill(out, out + digits, '9');
        return;
    }
    char *at = std::fill_n(out, digits - significant, '0');
    for (const char *p = first; p != end; ++p) {
        if (*p != '.')
            *at++ = *p;
    }
}

// Writes go out in blocks of this size: a PLD file of many megabytes is written in a few
// hundred calls instead of tens of thousands.
constexpr std::size_t kWriteBufferBytes = 256 * 1024;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// fopen on the existing file `path` names (any case) or on `path` itself; a directory,
// which "rb" would open on Linux, counts as a failure.
std::FILE *openFile(const std::string &path, const char *mode, char *buffer = nullptr)
{
    std::FILE *file = std::fopen(resolvePath(path).c_str(), mode);
    if (!file)
        return nullptr;
    if (buffer)
        std::setvbuf(file, buffer, _IOFBF, kWriteBufferBytes);
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

std::FILE *openForWriting(const std::string &path, bool overwrite, char *buffer)
{
    const bool exists = pathExists(path);
    if (overwrite) {
        // Deleting first lets the new file take the name as given; a file that cannot be
        // deleted is truncated by "wb" instead, which leaves the same empty file.
        if (exists)
            removeFile(path);
        return openFile(path, "wb", buffer);
    }
    if (!exists) {
        std::FILE *created = std::fopen(path.c_str(), "wb");
        if (!created || std::fclose(created) != 0)
            return nullptr;
    }
    std::FILE *file = openFile(path, "r+b", buffer);
    if (file && fseeko(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

} // namespace

TMsg::TMsg(std::string_view path, bool forWriting, bool overwrite)
    : m_fileName(path)
{
    if (forWriting)
        m_writeBuffer = std::make_unique<char[]>(kWriteBufferBytes);
    m_file = forWriting ? openForWriting(m_fileName, overwrite, m_writeBuffer.get()) : openFile(m_fileName, "rb");
}

TMsg::~TMsg()
{
    // A failing final flush (disk full) cannot be reported from here.
    if (m_file)
        std::fclose(m_file);
}

// ---- encodings ----

std::string TMsg::textField(std::string_view text, int width)
{
    std::string field;
    appendTextField(field, text, width);
    return field;
}

void TMsg::appendTextField(std::string &out, std::string_view text, int width)
{
    if (width <= 0)
        return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(width));
    out.append(text.substr(0, n));
    out.append(static_cast<std::size_t>(width) - n, ' ');
}

std::string TMsg::countField(int width, double number)
{
    std::string field;
    appendCountField(field, width, number);
    return field;
}

void TMsg::appendCountField(std::string &out, int width, double number)
{
    if (width <= 0)
        return;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(width));
    putCountField(out.data() + at, width, number);
}

void TMsg::putCountField(char *out, int width, double number)
{
    if (width <= 0)
        return;
    const double whole = std::isnan(number) ? 0.0 : std::trunc(number);
    if (whole < 0) {
        out[0] = '-';
        fitDigits(out + 1, whole, 0, static_cast<std::size_t>(width) - 1);
    } else {
        fitDigits(out, whole, 0, static_cast<std::size_t>(width));
    }
}

std::string TMsg::signedField(int intDigits, int decDigits, double number)
{
    std::string field;
    appendSignedField(field, intDigits, decDigits, number);
    return field;
}

void TMsg::appendSignedField(std::string &out, int intDigits, int decDigits, double number)
{
    if (intDigits < 0 || decDigits < 0)
        return;
    const std::size_t at = out.size();
    out.resize(at + 1 + static_cast<std::size_t>(intDigits) + static_cast<std::size_t>(decDigits));
    putSignedField(out.data() + at, intDigits, decDigits, number);
}

void TMsg::putSignedField(char *out, int intDigits, int decDigits, double number)
{
    if (intDigits < 0 || decDigits < 0)
        return;
    if (std::isnan(number))
        number = 0.0;
    out[0] = number >= 0 ? '+' : '-';
    fitDigits(out + 1, number, decDigits, static_cast<std::size_t>(intDigits) + static_cast<std::size_t>(decDigits));
}

long long TMsg::parseNumber(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return 0;
    text.remove_prefix(start);
    // from_chars takes a "-" itself but no "+", and neither may be followed by anything but
    // a digit.
    const bool hasSign = text.front() == '+' || text.front() == '-';
    if (text.size() <= (hasSign ? 1u : 0u) || !isDigit(text[hasSign ? 1 : 0]))
        return 0;
    if (text.front() == '+')
        text.remove_prefix(1);
    long long value = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return (ec == std::errc() && ptr == end) ? value : 0;
}

// ---- writing ----

void TMsg::write(std::string_view bytes)
{
    if (!m_file || bytes.empty())
        return;
    if (m_lastOp != Op::Write && fseeko(m_file, 0, SEEK_END) != 0)
        return;
    m_lastOp = Op::Write;
    // A short write (disk full) is remembered for Flush; clearing the error keeps the stream usable.
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
        m_writeFailed = true;
        std::clearerr(m_file);
    }
}

bool TMsg::Overwrite(std::int64_t position, std::string_view bytes)
{
    if (!m_file || position < 0 || fseeko(m_file, static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    m_lastOp = Op::None; // the next write moves back to the end
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
        m_writeFailed = true;
        std::clearerr(m_file);
        return false;
    }
    return true;
}

bool TMsg::Flush()
{
    if (!m_file)
        return false;
    if (std::fflush(m_file) != 0) {
        m_writeFailed = true;
        std::clearerr(m_file);
    }
    return !m_writeFailed;
}

void TMsg::WriteLine(std::string_view text)
{
    write(text);
    write("\r\n");
    ++m_lineCount;
}

void TMsg::WriteText(std::string_view text)
{
    write(text);
}

void TMsg::WriteBuffer(const char *bytes)
{
    if (bytes)
        write(bytes);
}

void TMsg::WritePair(std::string_view name, std::string_view value)
{
    write(name);
    write("=");
    write(value);
    write("\r\n");
}

void TMsg::WriteField(std::string_view text, int width)
{
    write(textField(text, width));
}

void TMsg::WriteCount(int width, double number)
{
    write(countField(width, number));
}

void TMsg::WriteSigned(int intDigits, int decDigits, double number)
{
    write(signedField(intDigits, decDigits, number));
}

// ---- reading ----

// Moves to `position` (or stays, when !seek) so that a read may follow; stdio requires a
// seek between a write and a read, so a read right after a write seeks in place.
bool TMsg::prepareRead(std::int64_t position, bool seek)
{
    if (!m_file)
        return false;
    if (seek || m_lastOp == Op::Write) {
        const off_t target = seek ? static_cast<off_t>(position) : 0;
        if (fseeko(m_file, target, seek ? SEEK_SET : SEEK_CUR) != 0)
            return false;
    }
    m_lastOp = Op::Read;
    return true;
}

std::string TMsg::readAt(std::int64_t position, int width, bool seek)
{
    if (width <= 0 || !prepareRead(position, seek))
        return {};
    std::string field(static_cast<std::size_t>(width), '\0');
    if (std::fread(field.data(), 1, field.size(), m_file) != field.size()) {
        std::clearerr(m_file);
        return {};
    }
    const std::size_t zero = field.find('\0');
    if (zero != std::string::npos)
        field.resize(zero);
    return field;
}

// Reads from the record position through the next LF, appending every byte but CR and LF
// to `text` when given; the record position moves past the bytes read. True when the last
// read returned no byte (end of file, read error or no file).
bool TMsg::scanLine(std::string *text)
{
    if (!prepareRead(m_record, true))
        return true;
    for (;;) {
        const int c = std::getc(m_file);
        if (c == EOF) {
            std::clearerr(m_file);
            return true;
        }
        ++m_record;
        if (c == '\n')
            return false;
        if (c != '\r' && text)
            *text += static_cast<char>(c);
    }
}

std::string TMsg::ReadLine()
{
    std::string line;
    m_atEnd = scanLine(&line);
    return line;
}

std::string TMsg::ReadField(std::int64_t offset, int width)
{
    return readAt(m_record + offset, width, true);
}

std::string TMsg::ReadFieldHere(int width)
{
    return readAt(0, width, false);
}

long long TMsg::ReadNumber(std::int64_t offset, int width)
{
    return parseNumber(ReadField(offset, width));
}

long long TMsg::ReadNumberHere(int width)
{
    return parseNumber(ReadFieldHere(width));
}

void TMsg::SkipRecord(std::int64_t width)
{
    if (width > 0)
        m_record += width;
    else
        scanLine(nullptr);
}

void TMsg::SetRecord(std::int64_t position)
{
    m_record = position;
    if (m_file && fseeko(m_file, static_cast<off_t>(position), SEEK_SET) == 0)
        m_lastOp = Op::None;
}

// The file's size, found by moving to its end (which also flushes pending writes); -1 when
// there is no file or the move fails.
std::int64_t TMsg::endPosition()
{
    if (!m_file || fseeko(m_file, 0, SEEK_END) != 0)
        return -1;
    m_lastOp = Op::None;
    return ftello(m_file);
}

std::int64_t TMsg::FileSize()
{
    m_fileSize = endPosition();
    // A record position outside the file (negative) leaves the file position at the end.
    if (m_fileSize >= 0)
        fseeko(m_file, static_cast<off_t>(m_record), SEEK_SET);
    return m_fileSize;
}

const std::string &TMsg::ReadAll()
{
    m_buffer.clear();
    m_fileSize = endPosition();
    if (m_fileSize <= 0 || fseeko(m_file, 0, SEEK_SET) != 0)
        return m_buffer;
    try {
        m_buffer.resize(static_cast<std::size_t>(m_fileSize));
    } catch (const std::exception &) {
        return m_buffer; // larger than memory: nothing is read
    }
    m_lastOp = Op::Read;
    const std::size_t got = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file);
    if (got != m_buffer.size()) {
        std::clearerr(m_file);
        m_buffer.resize(got);
    }
    return m_buffer;
}

} // namespace zep
