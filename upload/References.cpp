/*
 * Answers country, telephone, customs-union and port lookups from tables in the rating directory.
 * Each table is opened by open() on its first use, stays open, and is closed by the destructor.
 * Country and union answers are kept in maps keyed by their input, so a repeated lookup skips the
 * table. telephone relies on country to decide its "1" prefix.
 */
#include "upload/References.h"

#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "link/Exchange.h"
#include "platform/FileNames.h"

namespace zep {

ReferenceTables::ReferenceTables(DataSession &session, std::string ratingDir)
    : m_session(session), m_ratingDir(std::move(ratingDir))
{
}

ReferenceTables::~ReferenceTables()
{
    for (DataTable *t : {m_country, m_unionA, m_unionB, m_ports})
        d4close(t);
}

// When the .dbf is missing, the pointer stays null and null is returned, so the file is checked
// again on the next call.
DataTable *ReferenceTables::open(DataTable *&table, const char *name, const char *tag)
{
    if (!table) {
        const std::string path = joinPath(m_ratingDir, name);
        if (pathExists(path + ".dbf"))
            table = mOpen(m_session, path, tag);
    }
    return table;
}

std::string ReferenceTables::country(std::string_view code)
{
    const auto known = m_countries.find(code);
    if (known != m_countries.end())
        return known->second;
    // The cache key is the code as given, untrimmed. A blank code or a failed seek returns the
    // code unchanged, so an unknown "XX" gives "XX".
    const std::string trimmed = Trim(code);
    DataTable *t = open(m_country, "country", "CODE");
    std::string result(code);
    if (t && !trimmed.empty() && d4seek(t, trimmed) == r4success)
        result = fetch(t, "IATA");
    m_countries.emplace(std::string(code), result);
    return result;
}

std::string ReferenceTables::telephone(std::string_view number, std::string_view countryCode)
{
    const std::string digits = RemoveChar(DeSpace(number), '-');
    // A number starting with 1 is returned as it is. For CA, "416 555-0100" becomes "14165550100".
    if (digits.empty() || digits[0] == '1')
        return digits;
    const std::string c = country(countryCode);
    return (c == "US" || c == "CA" || c == "PR" || c == "VI") ? "1" + digits : digits;
}

bool ReferenceTables::sameCustomsUnion(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    // The '\n' separator keeps "AB"+"C" and "A"+"BC" apart. Order matters, so (a, b) and (b, a)
    // are cached separately.
    const std::string key = std::string(a) + '\n' + std::string(b);
    const auto known = m_unions.find(key);
    if (known != m_unions.end())
        return known->second;
    const bool same = lookUpUnion(a, b);
    m_unions.emplace(key, same);
    return same;
}

bool ReferenceTables::lookUpUnion(std::string_view a, std::string_view b)
{
    // Two handles on the same table let the inner seek over b's rows run without moving the cursor
    // of the outer loop over a's rows.
    DataTable *ta = open(m_unionA, "CUSTOMS_CONFEDERATIONS", "COUNTRY");
    DataTable *tb = open(m_unionB, "CUSTOMS_CONFEDERATIONS", "COUNTRY");
    if (!ta || !tb)
        return false;
    // Each confederation of a is tried against each confederation of b, and the first shared
    // CONFED gives true.
    for (int ra = d4seek(ta, a); ra == r4success; ra = d4seekNext(ta, a)) {
        const long confed = lfetch(ta, "CONFED");
        for (int rb = d4seek(tb, b); rb == r4success; rb = d4seekNext(tb, b)) {
            if (lfetch(tb, "CONFED") == confed)
                return true;
        }
    }
    return false;
}

bool ReferenceTables::port(std::string_view code, Port &p)
{
    // The port is cleared first, so a failed lookup leaves every field empty.
    p = Port{};
    DataTable *t = open(m_ports, "PORTS", "PORT_CODE");
    if (!t || d4seek(t, code) != r4success)
        return false;
    p.code = fetch(t, "PORT_CODE");
    p.shortName = fetch(t, "SHORT_NAME");
    p.longName = fetch(t, "LONG_NAME");
    p.rep = fetch(t, "REP");
    p.address1 = fetch(t, "ADDRESS1");
    p.address2 = fetch(t, "ADDRESS2");
    p.city = fetch(t, "CITY");
    p.province = fetch(t, "PROVINCE");
    p.country = fetch(t, "COUNTRY");
    p.countryCode = fetch(t, "CTRY_CODE");
    p.postal = fetch(t, "POSTAL");
    return true;
}

} // namespace zep
