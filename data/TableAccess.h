// The table-access interface every part of the program uses: a data session, tables opened
// by path with an optional index tag, record navigation and seeks, field reads and writes on
// the current record. A thin layer over the dBASE engine in dbf/.
//
// Conventions: a table that cannot be opened gives nullptr, and every operation accepts
// nullptr (navigation reports end of file, reads give the empty value, writes fail), so
// callers that do not test the open still behave. Changes to the current record are kept in
// its buffer and written as one record when the handle moves, flushes or closes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zep {

namespace dbf {
class Table;
class Index;
struct Field;
} // namespace dbf

// Results of navigation and seeks (0 = a record is current).
constexpr int r4success = 0;
constexpr int r4after = 2; // seek: no record with that key; the next greater key is current
constexpr int r4eof = 3;   // past the last record
constexpr int r4bof = 4;   // before the first record
constexpr int r4entry = 5; // no record with that number

// Errors (negative), as reported through the session.
constexpr int e4open = -60;
constexpr int e4read = -70;
constexpr int e4write = -80;
constexpr int e4tag = -90;
constexpr int e4value = -100;
constexpr int e4noRecord = -110;
constexpr int e4fieldName = -210;

class DataTable;

// One data session: the tables it opened, and how it reports errors.
class DataSession {
public:
    using Reporter = std::function<void(int code, const std::string &message)>;

    DataSession();
    ~DataSession();
    DataSession(const DataSession &) = delete;
    DataSession &operator=(const DataSession &) = delete;

    // Errors go to the reporter (by default one line on standard error).
    void setReporter(Reporter reporter) { m_reporter = std::move(reporter); }
    void report(int code, const std::string &message);
    int lastErrorCode() const { return m_lastCode; }
    const std::string &lastErrorMessage() const { return m_lastMessage; }

    bool fieldNameErrors() const { return m_fieldNameErrors; }
    void setFieldNameErrors(bool on) { m_fieldNameErrors = on; }

    DataTable *adopt(std::unique_ptr<DataTable> table);
    void release(DataTable *table);
    size_t openTables() const { return m_tables.size(); }

private:
    std::vector<std::unique_ptr<DataTable>> m_tables;
    Reporter m_reporter;
    bool m_fieldNameErrors = true;
    int m_lastCode = 0;
    std::string m_lastMessage;
};

// Session lifetime: OpenData at start, CloseData at the end (closing every table still open).
// code4initP opens a further, independent session.
std::unique_ptr<DataSession> OpenData();
std::unique_ptr<DataSession> code4initP();
void CloseData(std::unique_ptr<DataSession> &session);

// The run's data session, for the procedures that open tables on their own (set by the main
// window for its lifetime; nullptr otherwise).
DataSession *processSession();
void setProcessSession(DataSession *session);

// How a table is opened: for reading and writing (read-only when the file cannot be
// written), or for reading only, when every write fails.
enum class Access { ReadWrite, ReadOnly };

// Opens the table at `path` (".dbf" added when the name has no extension; the file found
// without regard to case) in `session`, with index tag `tag` ("" for record order).
DataTable *mOpen(DataSession &session, std::string_view path, std::string_view tag,
                 Access access = Access::ReadWrite);
int d4close(DataTable *t);
int d4flush(DataTable *t);

// Navigation; in index order when a tag is selected.
int d4top(DataTable *t);
int d4bottom(DataTable *t);
int d4skip(DataTable *t, long n);
int d4go(DataTable *t, long recno);
long d4recNo(DataTable *t);
long d4recCount(DataTable *t);
bool d4eof(DataTable *t);

// Seeks in the selected tag: 0 when a record with exactly that key is current. The Next
// forms move to the following record with the key when the current one has it, and seek
// otherwise.
int d4seek(DataTable *t, std::string_view key);
int d4seekNext(DataTable *t, std::string_view key);
int d4seekDouble(DataTable *t, double key);
int d4seekNextDouble(DataTable *t, double key);

int d4appendBlank(DataTable *t);
int d4delete(DataTable *t);
int d4recall(DataTable *t);
bool d4deleted(DataTable *t);
int d4pack(DataTable *t);

// Non-zero when the table has the field. With field-name errors on, a missing field is
// reported; code4errFieldName sets that switch and returns its previous setting.
int d4field(DataTable *t, std::string_view name);
int code4errFieldName(DataSession &session, int flag);

// Today as CCYYMMDD.
std::string date4today();

// Reads of the current record (a missing field reads as the empty value).
std::string fetch(DataTable *t, std::string_view field);    // text without trailing blanks
std::string EngFetch(DataTable *t, std::string_view field); // as fetch, accents and symbols as plain ASCII
int ifetch(DataTable *t, std::string_view field);
long lfetch(DataTable *t, std::string_view field);
double dfetch(DataTable *t, std::string_view field);
std::chrono::year_month_day dtfetch(DataTable *t, std::string_view field); // !ok() when blank
bool tfetch(DataTable *t, std::string_view field);

// Writes into the current record: 0, or a negative error (reported) when the value cannot be
// stored. `replace` takes the field's stored form ("T"/"F" logical, CCYYMMDD date).
int replace(DataTable *t, std::string_view field, std::string_view value);
int ireplace(DataTable *t, std::string_view field, long value);
int dreplace(DataTable *t, std::string_view field, double value);
int treplace(DataTable *t, std::string_view field, bool value);

// Optional reads of fields that older table layouts may lack: field-name errors are switched
// off for the question and restored; a missing field gives `fallback`.
std::string optFetch(DataTable *t, std::string_view field, std::string_view fallback = {});
double optDfetch(DataTable *t, std::string_view field, double fallback = 0);
int optIfetch(DataTable *t, std::string_view field, int fallback = 0);
bool optTfetch(DataTable *t, std::string_view field, bool fallback = false);

// Closes a table when it leaves scope (for code that may return early).
class TableGuard {
public:
    explicit TableGuard(DataTable *t) : m_table(t) {}
    ~TableGuard() { d4close(m_table); }
    TableGuard(const TableGuard &) = delete;
    TableGuard &operator=(const TableGuard &) = delete;
    DataTable *get() const { return m_table; }

private:
    DataTable *m_table;
};

} // namespace zep
