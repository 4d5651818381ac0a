// zepdbf: shows the layout of a dBASE table, writes its records as CSV, and builds a new
// table from a field list and CSV rows; for supporting installations and for making test
// fixtures. Usage, formats and exit codes: docs/zepdbf.md.
#include "data/DataTable.h"
#include "data/TableAccess.h"
#include "data/TagCatalogue.h"
#include "dbf/Csv.h"
#include "dbf/Table.h"
#include "platform/Cp1252.h"
#include "platform/FileNames.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace zep {
namespace {

// Exit codes of run and main: 0 when the command did everything it was asked, 1 for a command line
// that cannot be acted on (usageError), 2 for anything wrong with files or their contents
// (complain).
constexpr int kSuccess = 0;
constexpr int kUsageError = 1;
constexpr int kBadInput = 2;

// Printed after every usage error, and followed by kHelp for --help.
constexpr const char *kUsage =
    "usage: zepdbf struct FILE\n"
    "       zepdbf dump FILE [--tag TAG] [--deleted]\n"
    "       zepdbf create FILE SCHEMA CSV\n"
    "       zepdbf --help\n";

constexpr const char *kHelp =
    "\n"
    "  struct FILE   the table's version byte, record count, header and record length,\n"
    "                and one line per field: name, type, width, decimals, offset\n"
    "  dump FILE     the records as CSV (UTF-8) on standard output, the field names first\n"
    "    --tag TAG   in the order of index tag TAG instead of record order\n"
    "    --deleted   deleted records too, with a first column _DELETED holding \"*\"\n"
    "  create FILE SCHEMA CSV\n"
    "                a new dBASE III table: SCHEMA has one field a line,\n"
    "                NAME,TYPE,WIDTH[,DECIMALS]; CSV (\"-\" for standard input) names the\n"
    "                columns in its first row; a column _DELETED marks rows with \"*\"\n"
    "\n"
    "FILE gets \".dbf\" when it has no extension. Exit codes: 0 success, 1 usage error,\n"
    "2 bad input or file error. More in docs/zepdbf.md.\n";

// The name of the CSV column that carries the deletion mark, both in dump output and in create
// input; in create input it is matched without regard to case through dbf::sameName.
constexpr std::string_view kDeletedColumn = "_DELETED";
// The UTF-8 byte order mark; readColumns strips it from the first column name, so a CSV saved with
// one still names its first field.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// ---- output and messages ------------------------------------------------------------

void put(std::string_view text)
{
    // Writes the bytes as they are, zero bytes included; write errors show up only later, in
    // outputComplete.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// True when everything written to standard output got there.
bool outputComplete()
{
    // fflush makes buffered writes happen now, so a full disk or a closed pipe is seen here and
    // not only at exit; ferror also catches failures of earlier fwrite calls.
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// "zepdbf: <where>:<line>: <what>" on standard error (without the parts that are empty or
// 0); gives the exit code of bad input.
int complain(std::string_view where, int line, std::string_view what)
{
    std::string text = "zepdbf: ";
    if (!where.empty())
        text.append(where).append(line > 0 ? ":" + std::to_string(line) : std::string()).append(": ");
    text.append(what).append("\n");
    std::fputs(text.c_str(), stderr);
    return kBadInput;
}

int usageError(std::string_view what)
{
    // %.*s prints exactly what.size() bytes, because a string_view need not end in a zero byte.
    std::fprintf(stderr, "zepdbf: %.*s\n%s", static_cast<int>(what.size()), what.data(), kUsage);
    return kUsageError;
}

std::string systemError(std::string_view what)
{
    // Reads errno immediately, so it must be called right after the failing call, before anything
    // else can change errno.
    return std::string(what) + ": " + std::strerror(errno);
}

// ---- shared helpers -----------------------------------------------------------------

// The table file an argument names: ".dbf" added when the name has no extension, as the
// data layer does, and an existing file found without regard to case.
std::string tableFile(std::string_view arg)
{
    std::string file(arg);
    // Only the last path component is checked, so a dot in a directory name does not count:
    // "data.old/orders" becomes "data.old/orders.dbf".
    if (baseName(file).find('.') == std::string::npos)
        file += ".dbf";
    return resolvePath(file);
}

std::string_view trimmed(std::string_view s)
{
    // Example: " A,B \r" gives "A,B"; the \r covers Windows line ends left by getline. Input that
    // is all blanks gives an empty view.
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool wholeNumber(std::string_view text, int &value)
{
    // from_chars accepts a leading minus but no plus sign or spaces, and the last check requires
    // the whole text to be used. So "12x" and "" are refused, while "-3" passes here and is left
    // to Table::create to judge.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

// UTF-8 text as Windows-1252; false when it holds a character Windows-1252 has not got (or
// is not valid UTF-8).
bool toCp1252(std::string_view utf8, std::string &text)
{
    // A character with no Windows-1252 form does not convert back to the same UTF-8, so comparing
    // the round trip detects the loss. text keeps the converted form either way, and storeValue
    // shows it in its message.
    text = utf8ToCp1252(utf8);
    return cp1252ToUtf8(text) == utf8;
}

// Removes a file when it leaves scope, unless it is kept.
class TempFile {
public:
    explicit TempFile(std::string path) : m_path(std::move(path)) {}
    // The file is removed whenever the path is still set, on every return path of createTable,
    // including returns after errors.
    ~TempFile()
    {
        if (!m_path.empty())
            removeFile(m_path);
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    // Called once the file has been renamed into place, so the destructor leaves the finished
    // table alone.
    void keep() { m_path.clear(); }

private:
    std::string m_path;
};

// ---- struct -------------------------------------------------------------------------

struct VersionName {
    std::uint8_t version;
    const char *name;
};

// Searched by versionText; a version byte not listed here is shown as hex alone.
constexpr VersionName kVersionNames[] = {
    {0x03, "dBASE III/IV or FoxPro, no memo"},
    {0x83, "dBASE III with memo"},
    {0x8B, "dBASE IV with memo"},
    {0xF5, "FoxPro 2 with memo"},
    {0x30, "Visual FoxPro"},
    {0x31, "Visual FoxPro, autoincrement"},
    {0x32, "Visual FoxPro, varchar"},
};

std::string versionText(std::uint8_t version)
{
    char hex[8];
    // Example: version 3 gives "0x03 (dBASE III/IV or FoxPro, no memo)".
    std::snprintf(hex, sizeof hex, "0x%02X", version);
    for (const VersionName &v : kVersionNames) {
        if (v.version == version)
            return std::string(hex) + " (" + v.name + ")";
    }
    return hex;
}

int showStructure(const std::string &arg)
{
    const std::string path = tableFile(arg);
    std::string error;
    // Opened ReadOnly, so struct never changes the file. A table with fewer records than its
    // header claims still opens, and its read-only reason is printed below.
    const auto table = dbf::Table::open(path, dbf::Table::Mode::ReadOnly, error);
    if (!table)
        return complain({}, 0, error);
    std::string out = "version: " + versionText(table->version()) + "\n";
    out += "records: " + std::to_string(table->recordCount()) + "\n";
    out += "header length: " + std::to_string(table->headerLength()) + "\n";
    out += "record length: " + std::to_string(table->recordLength()) + "\n";
    if (!table->readOnlyReason().empty())
        out += "read-only: " + table->readOnlyReason() + "\n";
    out += "fields: " + std::to_string(table->fields().size()) + "\n";
    out += "name        type  width  decimals  offset\n";
    for (const dbf::Field &f : table->fields()) {
        char line[96];
        // Names are stored in Windows-1252 and shown as UTF-8. %-11s pads short names to the
        // column widths of the header line above; longer names push the rest of the line out.
        std::snprintf(line, sizeof line, "%-11s %-4c %6d %9d %7d\n", cp1252ToUtf8(f.name).c_str(), f.type,
                      f.length, f.decimals, f.offset);
        out += line;
    }
    put(out);
    return outputComplete() ? kSuccess : complain({}, 0, "cannot write standard output");
}

// ---- dump ---------------------------------------------------------------------------

int dumpTable(const std::string &arg, const std::string &tag, bool withDeleted)
{
    const std::string path = tableFile(arg);
    // Checked before opening, so an unknown tag gets a plain message instead of one reported by
    // the data layer.
    if (!tag.empty() && tagExpression(path, tag).empty())
        return complain(arg, 0, "no tag " + tag + " is known for table " + baseName(path));

    // Errors while reading (a memo that cannot be read, ...) are shown with the record and
    // the dump goes on; the exit code tells that something was missing.
    int errors = 0;
    // Holds each record's number while it is dumped and goes back to 0 afterwards, so the reporter
    // can tell messages about one record from messages about the whole table.
    long recno = 0;
    auto session = OpenData();
    // Every message the data layer reports counts as an error; the dump goes on, but the exit code
    // becomes 2.
    session->setReporter([&](int, const std::string &message) {
        ++errors;
        if (recno > 0)
            complain(arg, 0, "record " + std::to_string(recno) + ": " + cp1252ToUtf8(message));
        else
            complain({}, 0, cp1252ToUtf8(message));
    });
    DataTable *t = mOpen(*session, path, tag);
    // Any error reported while opening ends the dump before any output, even when a table came
    // back.
    if (!t || errors > 0)
        return kBadInput;

    std::vector<std::string> row;
    if (withDeleted)
        row.emplace_back(kDeletedColumn);
    for (const dbf::Field &f : t->table().fields())
        row.push_back(cp1252ToUtf8(f.name));
    put(csvRecord(row));
    // d4top and d4skip walk the records in tag order when a tag was given, otherwise in record
    // order, until either returns something other than r4success.
    for (int rc = d4top(t); rc == r4success; rc = d4skip(t, 1)) {
        recno = d4recNo(t);
        const bool deleted = d4deleted(t);
        if (deleted && !withDeleted)
            continue;
        row.clear();
        // The deletion mark comes first, matching the header row built above.
        if (withDeleted)
            row.emplace_back(deleted ? "*" : "");
        for (const dbf::Field &f : t->table().fields())
            row.push_back(cp1252ToUtf8(fetch(t, f.name)));
        put(csvRecord(row));
    }
    recno = 0;
    if (!outputComplete())
        return complain({}, 0, "cannot write standard output");
    return errors > 0 ? kBadInput : kSuccess;
}

// ---- create -------------------------------------------------------------------------

struct SchemaField {
    dbf::FieldSpec def;
    int line = 0;
};

// One schema line "NAME,TYPE,WIDTH[,DECIMALS]"; what is wrong with it, or an empty text.
std::string parseSchemaLine(std::string_view entry, dbf::FieldSpec &def)
{
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t comma = entry.find(',', start);
        // When no comma is left, comma is npos and substr takes the rest of the line. So "A,C,10"
        // gives three parts, and a trailing comma gives an empty last part that fails the count or
        // number checks.
        parts.push_back(trimmed(entry.substr(start, comma - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() < 3 || parts.size() > 4)
        return "expected NAME,TYPE,WIDTH[,DECIMALS]";
    def.name = std::string(parts[0]);
    if (parts[1].size() != 1)
        return "the type \"" + std::string(parts[1]) + "\" is not one letter (C, N, F, L or D)";
    // The letter is upper-cased, so "n" is taken as "N"; whether the table allows that letter is
    // left to Table::create.
    def.type = upper1252(parts[1][0]);
    if (!wholeNumber(parts[2], def.length))
        return "the width \"" + std::string(parts[2]) + "\" is not a whole number";
    // Reset because three parts mean no decimals, and def may still hold a value from an earlier
    // use.
    def.decimals = 0;
    if (parts.size() == 4 && !wholeNumber(parts[3], def.decimals))
        return "the decimals \"" + std::string(parts[3]) + "\" are not a whole number";
    return {};
}

int readSchema(const std::string &name, std::vector<SchemaField> &schema)
{
    std::ifstream in(resolvePath(name), std::ios::binary);
    if (!in)
        return complain(name, 0, systemError("cannot open"));
    std::string text;
    // Line numbers count every line of the file, blank and comment lines included, so messages
    // point at the line an editor shows.
    for (int line = 1; std::getline(in, text); ++line) {
        const std::string_view entry = trimmed(text);
        if (entry.empty() || entry[0] == '#')
            continue;
        SchemaField field;
        field.line = line;
        const std::string wrong = parseSchemaLine(entry, field.def);
        if (!wrong.empty())
            return complain(name, line, wrong);
        schema.push_back(std::move(field));
    }
    // bad() is set only by an I/O failure; getline stopping at end of file sets eof and fail,
    // which is the normal end.
    if (in.bad())
        return complain(name, 0, systemError("cannot read"));
    if (schema.empty())
        return complain(name, 0, "no fields");
    return kSuccess;
}

// The schema line of the field that a refusal of Table::create names ("field NAME: why",
// or "field NAME is named twice" for the second of the two); 0 when it names none.
int schemaLineOf(const std::string &error, const std::vector<SchemaField> &schema)
{
    // For a "named twice" refusal the later match is kept, which is the second of the two lines;
    // for a "field NAME:" refusal the first matching line is returned at once.
    int twice = 0;
    for (const SchemaField &f : schema) {
        const std::string head = "field " + f.def.name;
        if (error.starts_with(head + ":"))
            return f.line;
        if (error == head + " is named twice")
            twice = f.line;
    }
    return twice;
}

// A column of the CSV input: the field it fills, or nullptr for the deletion mark.
struct Column {
    std::string name;
    const dbf::Field *field = nullptr;
};

// Reads the first CSV row, which names the columns; what is wrong with it, or empty.
std::string readColumns(CsvReader &reader, dbf::Table &table, std::vector<Column> &columns)
{
    std::vector<std::string> names;
    // next fails both at the end of input and on a CSV error; an empty error therefore means the
    // input had no rows at all.
    if (!reader.next(names))
        return reader.error().empty() ? "no first row naming the columns" : reader.error();
    if (names[0].starts_with(kByteOrderMark))
        names[0].erase(0, kByteOrderMark.size());
    for (const std::string &given : names) {
        const std::string utf8(trimmed(given));
        // Column names arrive in UTF-8 but the table's field names are Windows-1252, so the name
        // is converted before the lookup.
        Column column{utf8ToCp1252(utf8), nullptr};
        column.field = table.field(column.name);
        // The deletion column may appear anywhere, or not at all. Every other column must name a
        // field; fields no column names keep the blanks of the appended record.
        if (!column.field && !dbf::sameName(column.name, kDeletedColumn))
            return "unknown column \"" + utf8 + "\": the table has no such field";
        for (const Column &earlier : columns) {
            if (dbf::sameName(earlier.name, column.name))
                return "column \"" + utf8 + "\" is named twice";
        }
        columns.push_back(std::move(column));
    }
    return {};
}

// An error the data layer reported while writing the new table, without the name of the
// temporary file it adds.
std::string engineMessage(std::string message, const std::string &tablePath)
{
    // Example: with tablePath "/d/.t.dbf.abc123", the message "X in /d/.t.dbf.abc123" becomes "X".
    const std::string suffix = " in " + tablePath;
    if (message.ends_with(suffix))
        message.resize(message.size() - suffix.size());
    return cp1252ToUtf8(message);
}

// Stores one CSV value in the current record; what is wrong with it, or an empty text.
std::string storeValue(DataTable *t, const Column &column, const std::string &utf8, const std::string &lastError)
{
    std::string text;
    // Checked before anything is stored, so a value that fails conversion leaves the field blank,
    // and the error ends the whole create.
    if (!toCp1252(utf8, text))
        return "\"" + cp1252ToUtf8(text) + "\" (column " + cp1252ToUtf8(column.name)
               + ") is not UTF-8 text that Windows-1252 can hold; \"?\" marks where";
    if (!column.field) {
        // "*" marks the current record deleted; an empty value leaves it undeleted.
        if (text == "*")
            d4delete(t);
        else if (!text.empty())
            return "column " + std::string(kDeletedColumn) + " holds \"*\" or nothing, not \"" + utf8 + "\"";
        return {};
    }
    const dbf::Field &f = *column.field;
    // Only character fields are measured here, in Windows-1252 bytes rather than UTF-8 bytes: "Ü"
    // counts as 1. Values of other types are judged by replace.
    if (f.type == 'C' && text.size() > static_cast<size_t>(f.length))
        return "\"" + utf8 + "\" is " + std::to_string(text.size()) + " bytes long but field " + f.name
               + " holds " + std::to_string(f.length);
    // replace returns only a code; the reason arrives through the reporter in lastError, which is
    // why lastError is passed down by reference.
    if (replace(t, f.name, text) != r4success)
        return engineMessage(lastError, t->table().path());
    return {};
}

std::string appendRow(DataTable *t, const std::vector<Column> &columns, const std::vector<std::string> &values,
                      const std::string &lastError)
{
    // Checked before appending, so a row that is too short or too long adds no record.
    if (values.size() != columns.size())
        return "the row has " + std::to_string(values.size()) + " values but the first row names "
               + std::to_string(columns.size()) + " columns";
    // Every row starts as a blank record, so fields without a column keep their blank values.
    if (d4appendBlank(t) != r4success)
        return engineMessage(lastError, t->table().path());
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string wrong = storeValue(t, columns[i], values[i], lastError);
        if (!wrong.empty())
            return wrong;
    }
    return {};
}

// Appends every CSV row to the (new, empty) table at `tablePath`.
int appendRows(const std::string &tablePath, const std::string &csvName, std::istream &in)
{
    std::string lastError;
    auto session = OpenData();
    // Only the first reported message is kept; later ones are dropped.
    session->setReporter([&](int, const std::string &message) {
        if (lastError.empty())
            lastError = message;
    });
    DataTable *t = mOpen(*session, tablePath, "");
    if (!t)
        return complain({}, 0, lastError);

    CsvReader reader(in);
    std::vector<Column> columns;
    std::string wrong = readColumns(reader, t->table(), columns);
    if (!wrong.empty())
        return complain(csvName, reader.line(), wrong);
    std::vector<std::string> values;
    while (reader.next(values)) {
        wrong = appendRow(t, columns, values, lastError);
        // A failure can be reported through the reporter while the return code still says success.
        // Checking lastError after each row stops at the row where it happened.
        if (wrong.empty() && !lastError.empty()) // a failure reported on the way
            wrong = engineMessage(lastError, tablePath);
        if (!wrong.empty())
            return complain(csvName, reader.line(), wrong);
    }
    if (!reader.error().empty())
        return complain(csvName, reader.line(), reader.error());
    // Closing writes the header with the final record count. A failure here, or any reported
    // message, returns 2, so TempFile removes the new file and the target is not replaced.
    if (d4close(t) != r4success || !lastError.empty())
        return complain({}, 0, engineMessage(lastError, tablePath));
    return kSuccess;
}

int createTable(const std::string &fileArg, const std::string &schemaArg, const std::string &csvArg)
{
    std::vector<SchemaField> schema;
    if (const int rc = readSchema(schemaArg, schema); rc != kSuccess)
        return rc;

    // "-" reads the rows from standard input; since that has no file name, messages call it
    // "<stdin>".
    const bool fromStdin = csvArg == "-";
    const std::string csvName = fromStdin ? "<stdin>" : csvArg;
    std::ifstream csvFile;
    if (!fromStdin) {
        csvFile.open(resolvePath(csvArg), std::ios::binary);
        if (!csvFile)
            return complain(csvArg, 0, systemError("cannot open"));
    }

    // The table is built under a temporary name beside its place and renamed into place
    // only when every row went in.
    const std::string target = tableFile(fileArg);
    // The name is hidden and in the target's own directory, so the final rename stays within one
    // file system. mkstemp replaces the six X's with a unique suffix and creates the file, which
    // only reserves the name.
    std::string building = joinPath(dirName(target), "." + baseName(target) + ".XXXXXX");
    const int fd = ::mkstemp(building.data());
    if (fd < 0)
        return complain(fileArg, 0, systemError("cannot create a file in " + dirName(target)));
    ::close(fd);
    TempFile cleanup(building);

    std::vector<dbf::FieldSpec> specs;
    for (const SchemaField &f : schema)
        specs.push_back(f.def);
    std::string error;
    // Table::create names the field it refuses; schemaLineOf maps that back to its schema line.
    // Otherwise the error is shown against the table argument.
    if (!dbf::Table::create(building, specs, error)) {
        const int line = schemaLineOf(error, schema);
        return line > 0 ? complain(schemaArg, line, error) : complain(fileArg, 0, error);
    }
    if (const int rc = appendRows(building, csvName, fromStdin ? std::cin : csvFile); rc != kSuccess)
        return rc;
    // The rename happens only after every row went in and the table was closed, so an existing
    // table of that name is replaced only by a complete one.
    if (!renameFile(building, target))
        return complain(fileArg, 0, "cannot replace it with the new table " + building);
    cleanup.keep();
    return kSuccess;
}

// ---- command line -------------------------------------------------------------------

int run(const std::vector<std::string> &args)
{
    if (args.empty())
        return usageError("no command given");
    const std::string &command = args[0];
    std::vector<std::string> operands;
    std::string tag;
    bool withDeleted = false;
    // Options may come before or after operands. Index 0 is the command and is skipped after the
    // help check, so "--help" also works in the command's place.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--help" || a == "-h") {
            put(kUsage);
            put(kHelp);
            return outputComplete() ? kSuccess : kBadInput;
        }
        if (i == 0)
            continue;
        // --tag and --deleted belong to dump only; for other commands they fall through to the
        // unknown-option error.
        if (command == "dump" && a == "--tag") {
            if (i + 1 == args.size() || args[i + 1].empty())
                return usageError("--tag needs a tag name");
            tag = args[++i];
        } else if (command == "dump" && a == "--deleted") {
            withDeleted = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError("unknown option " + a);
        } else {
            operands.push_back(a);
        }
    }
    if (command == "struct" && operands.size() == 1)
        return showStructure(operands[0]);
    if (command == "dump" && operands.size() == 1)
        return dumpTable(operands[0], tag, withDeleted);
    if (command == "create" && operands.size() == 3)
        return createTable(operands[0], operands[1], operands[2]);
    // A known command with the wrong number of operands gets its own message, different from the
    // one for an unknown command.
    if (command == "struct" || command == "dump" || command == "create")
        return usageError("wrong number of arguments for " + command);
    return usageError("unknown command " + command);
}

} // namespace
} // namespace zep

int main(int argc, char **argv)
{
    try {
        // argv[0] is left out, so args[0] is the command.
        return zep::run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "zepdbf: %s\n", e.what());
        return 2;
    }
}
