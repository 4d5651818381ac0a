// CSV as the zepdbf tool reads and writes it: values separated by commas, records ended by
// a line break (CR LF, LF or CR); a value that holds a comma, a quote, CR or LF is written in
// double quotes with its quotes doubled.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace zep {

// Reads records one by one from a stream; lines that hold nothing at all are skipped.
class CsvReader {
public:
    explicit CsvReader(std::istream &in) : m_in(in) {}

    // The values of the next record; false at the end of the input, or when the record is
    // malformed (error() then says why and line() where).
    bool next(std::vector<std::string> &values);
    // The line on which the record last read starts, or the line of the error (1-based).
    int line() const { return m_reportLine; }
    const std::string &error() const { return m_error; }

private:
    int get();
    bool atRecordEnd(int c) const;
    bool fail(int line, std::string what);
    bool readQuoted(std::string &value);
    bool readPlain(std::string &value);

    std::istream &m_in;
    int m_line = 1;
    int m_reportLine = 0;
    std::string m_error;
};

// A value as a CSV field: quoted when it holds a comma, a quote, CR or LF.
std::string csvField(std::string_view value);
// A record: the fields separated by commas and ended by LF.
std::string csvRecord(const std::vector<std::string> &values);

} // namespace zep
