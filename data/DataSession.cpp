// Sessions, opening and closing tables, and record navigation.
#include "data/DataTable.h"
#include "data/TagCatalogue.h"
#include "platform/FileNames.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace zep {

// ---- session ---------------------------------------------------------------------------

DataSession::DataSession()
    : m_reporter([](int code, const std::string &message) {
          // The default reporter writes each table error to stderr; setReporter can replace it, as
          // the demo's quiet session does.
          std::fprintf(stderr, "zepxmit: table error %d: %s\n", code, message.c_str());
      })
{
}

DataSession::~DataSession()
{
    // d4close flushes the last handle and removes it from m_tables through release, so the loop
    // shrinks the list until it is empty.
    while (!m_tables.empty())
        d4close(m_tables.back().get());
}

void DataSession::report(int code, const std::string &message)
{
    // The last code and message are stored before the reporter runs, so they are still there when
    // no reporter is set.
    m_lastCode = code;
    m_lastMessage = message;
    if (m_reporter)
        m_reporter(code, message);
}

DataTable *DataSession::adopt(std::unique_ptr<DataTable> table)
{
    // The session owns every handle it opens; the returned pointer stays valid until release
    // removes it.
    m_tables.push_back(std::move(table));
    return m_tables.back().get();
}

void DataSession::release(DataTable *table)
{
    // A pointer that the session does not hold is ignored.
    auto it = std::find_if(m_tables.begin(), m_tables.end(), [&](const auto &p) { return p.get() == table; });
    if (it != m_tables.end())
        m_tables.erase(it);
}

std::unique_ptr<DataSession> OpenData()
{
    return std::make_unique<DataSession>();
}

std::unique_ptr<DataSession> code4initP()
{
    return std::make_unique<DataSession>();
}

void CloseData(std::unique_ptr<DataSession> &session)
{
    // Clears the process-wide pointer first, so it never points at a destroyed session.
    if (session.get() == processSession())
        setProcessSession(nullptr);
    session.reset();
}

namespace {
// Not owning: the session it names is owned elsewhere and cleared by CloseData.
DataSession *g_processSession = nullptr;
} // namespace

DataSession *processSession()
{
    return g_processSession;
}

void setProcessSession(DataSession *session)
{
    g_processSession = session;
}

int code4errFieldName(DataSession &session, int flag)
{
    // Returns the previous setting as 0 or 1, so a caller can restore it later.
    const int previous = session.fieldNameErrors() ? 1 : 0;
    session.setFieldNameErrors(flag != 0);
    return previous;
}

std::string date4today()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // Local time, through the POSIX localtime_r, formatted as eight digits yyyymmdd, the form
    // ParseDate reads.
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
    return buf;
}

// ---- the handle ------------------------------------------------------------------------

DataTable::DataTable(DataSession &session, std::unique_ptr<dbf::Table> table, std::unique_ptr<dbf::Index> index)
    : m_session(session), m_table(std::move(table)), m_index(std::move(index))
{
    m_blank = m_table->blankRecord();
}

// The blank record when none is current; also when the current one cannot be read, which
// is reported.
const char *DataTable::blankRecord()
{
    // record() calls this only after its own read has failed. So a current record here means an
    // unreadable one: it is reported, and the blank bytes are still returned so that callers
    // always get a full record.
    if (!m_eof && m_recno != 0)
        fail(e4read, "cannot read record " + std::to_string(m_recno) + " of " + m_table->path());
    return m_blank.data();
}

char *DataTable::changeRecord(const char *what)
{
    if (m_eof || m_recno == 0) {
        fail(e4noRecord, std::string(what) + ": no current record in " + m_table->path());
        return nullptr;
    }
    if (!m_table->writable()) {
        fail(e4write, std::string(what) + ": " + m_table->path() + " is read-only"
                          + (m_table->readOnlyReason().empty() ? "" : " (" + m_table->readOnlyReason() + ")"));
        return nullptr;
    }
    // The first change copies the stored record into m_buffer; later changes to the same record go
    // on in that copy until flushRecord writes it.
    if (!m_changed) {
        const char *rec = m_table->record(m_recno);
        if (!rec) {
            fail(e4read, "cannot read record " + std::to_string(m_recno) + " of " + m_table->path());
            return nullptr;
        }
        m_buffer.assign(rec, static_cast<size_t>(m_table->recordLength()));
        m_changed = true;
    }
    return m_buffer.data();
}

int DataTable::flushRecord()
{
    if (!m_changed)
        return r4success;
    m_changed = false;
    std::string oldKey;
    // The old key has to be evaluated from the stored bytes before they are overwritten, because
    // the index entry to replace is found by it.
    if (m_index) {
        const char *old = m_table->record(m_recno);
        if (old)
            m_index->expression().evaluate(old, oldKey);
    }
    std::string error;
    if (!m_table->writeRecord(m_recno, m_buffer.data(), error))
        return fail(e4write, error);
    if (m_index) {
        const std::string newKey = m_index->expression().evaluate(m_buffer.data());
        m_index->replace(m_recno, oldKey, newKey);
        // A changed key can move the record to another place in index order, so the position is
        // looked up again.
        m_pos = m_index->find(newKey, m_recno);
    }
    return r4success;
}

void DataTable::moveTo(std::uint32_t recno, size_t pos)
{
    m_recno = recno;
    m_pos = pos;
    m_eof = false;
}

void DataTable::moveToEof()
{
    // End of file is one past the last record, and the index position one past the last entry, so
    // a backward skip from here lands on the last one.
    m_recno = m_table->recordCount() + 1;
    m_pos = m_index ? m_index->size() : 0;
    m_eof = true;
}

size_t DataTable::positionOfCurrent()
{
    if (!m_index || m_eof || m_recno == 0)
        return m_index ? m_index->size() : 0;
    const char *rec = m_table->record(m_recno);
    // Looked up by both key and record number, because several records can share a key. An
    // unreadable record counts as the end of the index.
    return rec ? m_index->find(m_index->expression().evaluate(rec), m_recno) : m_index->size();
}

const dbf::Field *DataTable::missingField(std::string_view name)
{
    // Missing fields are reported only when field-name errors are on; the caller gets nullptr
    // either way.
    if (m_session.fieldNameErrors())
        fail(e4fieldName, "no field " + std::string(name) + " in " + m_table->path());
    return nullptr;
}

int DataTable::fail(int code, const std::string &message)
{
    m_session.report(code, message);
    // Returns the code so that callers can report and return in one statement.
    return code;
}

// ---- opening and closing -----------------------------------------------------------------

DataTable *mOpen(DataSession &session, std::string_view path, std::string_view tag, Access access)
{
    std::string file(path);
    // A name without an extension gets ".dbf": "SHIPPER" opens SHIPPER.dbf, while "pickup.dbf" is
    // left as it is.
    if (baseName(file).find('.') == std::string::npos)
        file += ".dbf";
    file = resolvePath(file);

    std::string error;
    const auto mode = access == Access::ReadOnly ? dbf::Table::Mode::ReadOnly : dbf::Table::Mode::ReadWrite;
    auto table = dbf::Table::open(file, mode, error);
    if (!table) {
        session.report(e4open, error);
        return nullptr;
    }
    std::unique_ptr<dbf::Index> index;
    // An unknown tag or an index that fails to build is reported, but the table still opens,
    // without an index, in record order.
    if (!tag.empty()) {
        const std::string expression = tagExpression(file, tag);
        if (expression.empty()) {
            session.report(e4tag, "no tag " + std::string(tag) + " for " + file);
        } else {
            auto expr = dbf::KeyExpression::parse(expression, table->fields(), error);
            if (expr)
                index = dbf::Index::build(*table, std::move(expr), error);
            if (!index)
                session.report(e4tag, "tag " + std::string(tag) + " of " + file + ": " + error);
        }
    }
    return session.adopt(std::make_unique<DataTable>(session, std::move(table), std::move(index)));
}

int d4flush(DataTable *t)
{
    if (!t)
        return e4noRecord;
    // The record's buffered change is written before the table is flushed. The record's code is
    // returned when the table flush succeeds.
    const int rc = t->flushRecord();
    std::string error;
    if (!t->table().flush(error))
        return t->fail(e4write, error);
    return rc;
}

int d4close(DataTable *t)
{
    if (!t)
        return r4success;
    const int rc = d4flush(t);
    // release destroys the handle, so `t` must not be used after this call.
    t->session().release(t);
    return rc;
}

// ---- navigation ------------------------------------------------------------------------

namespace {

// Moves to index position `pos` (index order) or record `pos + 1` (record order).
int moveToSlot(DataTable *t, long slot)
{
    dbf::Index *index = t->index();
    // A slot is an index position when there is an index, otherwise a record number minus 1.
    const long size = index ? static_cast<long>(index->size()) : static_cast<long>(t->table().recordCount());
    if (slot >= size) {
        t->moveToEof();
        return r4eof;
    }
    // Moving before the first slot stops on the first record and returns r4bof. Example: with 3
    // records, skip -5 from record 2 asks for slot -4 and lands on record 1. In an empty table it
    // goes to end of file instead.
    if (slot < 0) {
        if (size == 0) {
            t->moveToEof();
            return r4eof;
        }
        moveToSlot(t, 0);
        return r4bof;
    }
    const auto pos = static_cast<size_t>(slot);
    t->moveTo(index ? index->recnoAt(pos) : static_cast<std::uint32_t>(slot + 1), pos);
    return r4success;
}

long currentSlot(DataTable *t)
{
    // At end of file this yields the index size or the record count, one past the last slot.
    if (t->index())
        return static_cast<long>(t->indexPos());
    return static_cast<long>(t->recno()) - 1;
}

int seekKey(DataTable *t, const std::string &key, bool usable)
{
    dbf::Index *index = t->index();
    // lowerBound gives the first key not less than the sought one. A miss leaves the table on the
    // next greater key and returns r4after.
    const size_t pos = index->lowerBound(key);
    if (pos >= index->size()) {
        t->moveToEof();
        return r4eof;
    }
    t->moveTo(index->recnoAt(pos), pos);
    // When soughtKey marks the key as not usable, even an equal stored key counts as r4after.
    return (usable && index->keyAt(pos) == key) ? r4success : r4after;
}

int seekNextKey(DataTable *t, const std::string &key, bool usable)
{
    dbf::Index *index = t->index();
    const size_t pos = t->indexPos();
    // Only a current record that carries the sought key lets the seek go on from it; every other
    // case starts a fresh seek.
    if (t->atEof() || t->recno() == 0 || pos >= index->size() || !usable || index->keyAt(pos) != key)
        return seekKey(t, key, usable);
    if (moveToSlot(t, static_cast<long>(pos) + 1) != r4success)
        return r4eof;
    // After moving one entry on, the key is compared again: a different key means the run of equal
    // keys has ended.
    return index->keyAt(pos + 1) == key ? r4success : r4after;
}

// A seek for a text or a number; `next` moves on from a current record with that key.
template <typename Key>
int seekWith(DataTable *t, Key key, bool next)
{
    if (!t)
        return r4eof;
    // Pending changes are written first, since they can move the record in the index; a negative
    // code is an error and stops the seek.
    if (const int rc = t->flushRecord(); rc < 0)
        return rc;
    if (!t->index())
        return t->fail(e4tag, "seek without an index tag on " + t->table().path());
    bool usable = true;
    const std::string sought = t->index()->expression().soughtKey(key, usable);
    return next ? seekNextKey(t, sought, usable) : seekKey(t, sought, usable);
}

} // namespace

int d4top(DataTable *t)
{
    if (!t)
        return r4eof;
    if (const int rc = t->flushRecord(); rc < 0)
        return rc;
    return moveToSlot(t, 0);
}

int d4bottom(DataTable *t)
{
    if (!t)
        return r4eof;
    if (const int rc = t->flushRecord(); rc < 0)
        return rc;
    const long size = t->index() ? static_cast<long>(t->index()->size()) : static_cast<long>(t->table().recordCount());
    // In an empty table the slot is 0, which is past the end, so the table goes to end of file.
    return moveToSlot(t, size - 1 < 0 ? 0 : size - 1);
}

int d4skip(DataTable *t, long n)
{
    if (!t)
        return r4eof;
    if (const int rc = t->flushRecord(); rc < 0)
        return rc;
    // From end of file only a backward skip moves: the current slot is one past the last, so -1
    // reaches the last record.
    if (t->atEof() && n >= 0)
        return r4eof;
    // With no record yet, skip n (n > 0) goes to slot n - 1, for example skip 3 reaches record 3
    // in record order; n <= 0 goes to the first slot.
    if (t->recno() == 0)
        return moveToSlot(t, n > 0 ? n - 1 : 0);
    return moveToSlot(t, currentSlot(t) + n);
}

int d4go(DataTable *t, long recno)
{
    if (!t)
        return r4entry;
    if (const int rc = t->flushRecord(); rc < 0)
        return rc;
    // Numbers outside 1 to the record count are reported and leave the position as it was.
    if (recno < 1 || recno > static_cast<long>(t->table().recordCount()))
        return t->fail(r4entry, "record " + std::to_string(recno) + " does not exist in " + t->table().path());
    // The record number is set first so that positionOfCurrent can read the record and find its
    // index position.
    t->moveTo(static_cast<std::uint32_t>(recno), 0);
    if (t->index())
        t->moveTo(static_cast<std::uint32_t>(recno), t->positionOfCurrent());
    return r4success;
}

long d4recNo(DataTable *t)
{
    return t ? static_cast<long>(t->recno()) : 0;
}

long d4recCount(DataTable *t)
{
    return t ? static_cast<long>(t->table().recordCount()) : 0;
}

bool d4eof(DataTable *t)
{
    return !t || t->atEof();
}

int d4seek(DataTable *t, std::string_view key)
{
    return seekWith(t, key, false);
}

int d4seekNext(DataTable *t, std::string_view key)
{
    return seekWith(t, key, true);
}

int d4seekDouble(DataTable *t, double key)
{
    return seekWith(t, key, false);
}

int d4seekNextDouble(DataTable *t, double key)
{
    return seekWith(t, key, true);
}

// ---- appending, deleting, packing ------------------------------------------------------

int d4appendBlank(DataTable *t)
{
    if (!t)
        return e4write;
    if (const int rc = t->flushRecord(); rc < 0)
        return rc;
    const std::string blank = t->table().blankRecord();
    std::string error;
    if (!t->table().appendRecord(blank.data(), error))
        return t->fail(e4write, error);
    // The appended record is the last one, so its number is the new record count.
    const std::uint32_t recno = t->table().recordCount();
    size_t pos = 0;
    if (dbf::Index *index = t->index()) {
        const std::string key = index->expression().evaluate(blank.data());
        // A blank record still has a key, and inserting it keeps the index in step with the table.
        index->insert(recno, key);
        pos = index->find(key, recno);
    }
    t->moveTo(recno, pos);
    return r4success;
}

int d4delete(DataTable *t)
{
    char *rec = t ? t->changeRecord("delete") : nullptr;
    if (!rec)
        return e4noRecord;
    // Only the buffered copy is marked; the mark reaches the file at the next flush or move.
    rec[0] = '*';
    return r4success;
}

int d4recall(DataTable *t)
{
    char *rec = t ? t->changeRecord("recall") : nullptr;
    if (!rec)
        return e4noRecord;
    rec[0] = ' ';
    return r4success;
}

bool d4deleted(DataTable *t)
{
    // Reads the first byte of record(), so a delete that is not yet flushed already counts.
    // Without a current record it reads the blank record's first byte.
    return t && t->record()[0] == '*';
}

int d4pack(DataTable *t)
{
    if (!t)
        return e4write;
    if (const int rc = t->flushRecord(); rc < 0)
        return rc;
    std::string error;
    // The record numbers after a pack can differ from the old ones, so the index is rebuilt from
    // its expression text rather than kept.
    if (!t->table().pack(error))
        return t->fail(e4write, error);
    if (dbf::Index *index = t->index()) {
        // Rebuild in place from the packed records with the same expression.
        auto expr = dbf::KeyExpression::parse(index->expression().text(), t->table().fields(), error);
        auto rebuilt = expr ? dbf::Index::build(t->table(), std::move(expr), error) : nullptr;
        if (!rebuilt)
            return t->fail(e4tag, error);
        t->replaceIndex(std::move(rebuilt));
    }
    // Leaves the table on the first record of the packed table.
    return d4top(t);
}

} // namespace zep
