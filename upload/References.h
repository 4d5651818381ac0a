// The reference tables the PLD writers look up again and again: countries, customs unions
// and ports in the rating directory. Each table is opened once, on first use, and kept open
// for the run.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zep {

class DataSession;
class DataTable;

struct Port {
    std::string code, shortName, longName, rep, address1, address2, city, province, country, countryCode, postal;
};

class ReferenceTables {
public:
    ReferenceTables(DataSession &session, std::string ratingDir);
    ~ReferenceTables();
    ReferenceTables(const ReferenceTables &) = delete;
    ReferenceTables &operator=(const ReferenceTables &) = delete;

    // The IATA code of a country code (blanks trimmed); the code as read when unknown.
    std::string country(std::string_view code);
    // Blanks and "-" removed; "1" in front for US, CA, PR and VI (after the country lookup)
    // unless the number is empty or already starts with 1.
    std::string telephone(std::string_view number, std::string_view country);
    // True when the countries are equal or share a customs confederation.
    bool sameCustomsUnion(std::string_view a, std::string_view b);
    // The port with that code; false (and every field empty) when there is none.
    bool port(std::string_view code, Port &port);

private:
    DataTable *open(DataTable *&table, const char *name, const char *tag);
    bool lookUpUnion(std::string_view a, std::string_view b);

    DataSession &m_session;
    std::string m_ratingDir;
    DataTable *m_country = nullptr;
    DataTable *m_unionA = nullptr;
    DataTable *m_unionB = nullptr;
    DataTable *m_ports = nullptr;
    // Answers already looked up in this run: the tables do not change during it.
    std::map<std::string, std::string, std::less<>> m_countries;
    std::map<std::string, bool, std::less<>> m_unions;
};

} // namespace zep
