// TMsg wraps one flat file: the one-line status files, the fixed-width request and PLD
// files (written field by field at the end) and the response files (read by offsets from a
// movable record position, or line by line). Bytes are Windows-1252; widths count bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace zep {

class TMsg {
public:
    // forWriting && overwrite: the file is created new (an existing one is deleted first).
    // forWriting && !overwrite: the file is opened (created empty when missing) and writes
    // append at its end. !forWriting: the file is opened read-only.
    // A file that cannot be opened leaves the object invalid: writes do nothing, reads give
    // empty texts and 0, FileSize gives -1.
    TMsg(std::string_view path, bool forWriting, bool overwrite);
    virtual ~TMsg();
    TMsg(const TMsg &) = delete;
    TMsg &operator=(const TMsg &) = delete;

    bool isOpen() const { return m_file != nullptr; }
    const std::string &fileName() const { return m_fileName; }
    int LineCount() const { return m_lineCount; }

    // Writing (always at the end of the file).
    void WriteLine(std::string_view text);                  // text + CR LF
    void WriteText(std::string_view text);                  // text unchanged
    void WriteBuffer(const char *bytes);                    // bytes before the terminating zero
    void WritePair(std::string_view name, std::string_view value); // name=value CR LF
    void WriteField(std::string_view text, int width);      // text field
    void WriteCount(int width, double number);              // count field
    void WriteSigned(int intDigits, int decDigits, double number); // signed field
    // Writes `bytes` over the file's bytes from `position` (a field filled in once its value
    // is known); the writes after it go on at the end. False when that cannot be done.
    bool Overwrite(std::int64_t position, std::string_view bytes);
    // Writes out what is buffered; false when the file is not open or any write so far
    // failed (a full disk), so that a cut-short file is never taken for a complete one.
    bool Flush();

    // Reading.
    std::string ReadLine();
    bool AtEnd() const { return m_atEnd; }
    std::string ReadField(std::int64_t offset, int width);
    std::string ReadFieldHere(int width);
    long long ReadNumber(std::int64_t offset, int width);
    long long ReadNumberHere(int width);
    void SkipRecord(std::int64_t width);
    void SetRecord(std::int64_t position);
    std::int64_t RecordPosition() const { return m_record; }
    std::int64_t FileSize();
    const std::string &ReadAll();

    // The three field encodings, for callers that build a field in memory.
    static std::string textField(std::string_view text, int width);
    static void appendTextField(std::string &out, std::string_view text, int width);
    static std::string countField(int width, double number);
    static std::string signedField(int intDigits, int decDigits, double number);
    static void appendCountField(std::string &out, int width, double number);
    static void appendSignedField(std::string &out, int intDigits, int decDigits, double number);
    // The same written at `out`, which has room for the field: `width` bytes for a count,
    // 1 + intDigits + decDigits for a signed field.
    static void putCountField(char *out, int width, double number);
    static void putSignedField(char *out, int intDigits, int decDigits, double number);
    // Decimal integer with optional leading blanks and sign; anything else gives 0.
    static long long parseNumber(std::string_view text);

private:
    // The last stdio operation: stdio needs a seek between a write and a read.
    enum class Op { None, Read, Write };

    void write(std::string_view bytes);
    std::string readAt(std::int64_t position, int width, bool seek);
    bool prepareRead(std::int64_t position, bool seek);
    bool scanLine(std::string *text);
    std::int64_t endPosition();

    std::string m_fileName;
    std::unique_ptr<char[]> m_writeBuffer; // the stream's buffer when writing; outlives m_file
    std::FILE *m_file = nullptr;
    bool m_atEnd = false;
    bool m_writeFailed = false;
    std::int64_t m_fileSize = 0;
    std::string m_buffer;
    int m_lineCount = 0;
    std::int64_t m_record = 0;
    Op m_lastOp = Op::None;
};

} // namespace zep
