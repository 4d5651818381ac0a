/*
 * Parses and writes CSV records. CsvReader takes every byte through get(), which keeps the line
 * count, and next() splits a record into values, handing each one to readQuoted or readPlain by
 * its first byte. Either of those reports a problem through fail(), which stores it in m_error, so
 * every later next() returns false at once. csvField and csvRecord produce text that the reader
 * reads back value for value.
 */
#include "dbf/Csv.h"

#include <istream>

namespace zep {
namespace {

constexpr int kEnd = std::char_traits<char>::eof();

bool isLineBreak(int c)
{
    return c == '\r' || c == '\n';
}

} // namespace

// One byte; a line break (CR LF, LF or a lone CR) advances the line count once.
int CsvReader::get()
{
    const int c = m_in.get();
    if (c == '\n' || (c == '\r' && m_in.peek() != '\n'))
        ++m_line;
    return c;
}

bool CsvReader::atRecordEnd(int c) const
{
    return c == ',' || c == kEnd || isLineBreak(c);
}

bool CsvReader::fail(int line, std::string what)
{
    m_reportLine = line;
    m_error = std::move(what);
    return false;
}

bool CsvReader::next(std::vector<std::string> &values)
{
    values.clear();
    if (!m_error.empty())
        return false;
    // Blank lines before a record are skipped, so the line reported is the one where the record's
    // first value starts.
    while (isLineBreak(m_in.peek()))
        get();
    if (m_in.peek() == kEnd)
        return false;
    m_reportLine = m_line;
    for (;;) {
        std::string value;
        const bool ok = m_in.peek() == '"' ? readQuoted(value) : readPlain(value);
        if (!ok)
            return false;
        values.push_back(std::move(value));
        // This is the byte that ended the value. A comma goes on to the next value, so "a,b,"
        // gives three values, the last one empty; a line break or the end of input ends the
        // record.
        const int c = get();
        if (c == '\r' && m_in.peek() == '\n')
            get();
        if (c != ',')
            return true;
    }
}

// A quoted value, from its opening quote up to (not including) what follows the closing one.
bool CsvReader::readQuoted(std::string &value)
{
    // Kept so that an unclosed quote is reported at the line where the value began, not at the end
    // of the input.
    const int opened = m_line;
    get();
    for (;;) {
        const int c = get();
        if (c == kEnd)
            return fail(opened, "a quoted value is not closed");
        if (c != '"') {
            value += static_cast<char>(c);
            continue;
        }
        if (m_in.peek() != '"')
            break;
        get();
        value += '"';
    }
    if (!atRecordEnd(m_in.peek()))
        return fail(m_line, "text follows the closing quote of a value");
    return true;
}

bool CsvReader::readPlain(std::string &value)
{
    for (int c = m_in.peek(); !atRecordEnd(c); c = m_in.peek()) {
        if (c == '"')
            return fail(m_line, "a quote inside an unquoted value (quote the value and double its quotes)");
        value += static_cast<char>(get());
    }
    return true;
}

std::string csvField(std::string_view value)
{
    if (value.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string csvRecord(const std::vector<std::string> &values)
{
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        out += csvField(values[i]);
    }
    out += '\n';
    return out;
}

} // namespace zep
