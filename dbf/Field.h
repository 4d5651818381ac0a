// Field descriptors of a dBASE table and the conversions between a field's stored bytes
// and the values the program works with (text, number, logical, date).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace zep::dbf {

// A field as the table describes it. `offset` counts from the start of the record, whose
// first byte is the deletion flag.
struct Field {
    std::string name;
    char type = 'C';
    int offset = 0;
    int length = 0;
    int decimals = 0;
};

// A field of a table to be created.
struct FieldSpec {
    std::string name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
};

// Field names compare without regard to ASCII case.
bool sameName(std::string_view a, std::string_view b);

// Whether the field holds a number (N, F and the FoxPro binary types I, B, Y).
bool isNumeric(const Field &f);

// The stored bytes of field `f` in record `rec`.
inline std::string_view rawValue(const char *rec, const Field &f)
{
    return std::string_view(rec + f.offset, static_cast<size_t>(f.length));
}

// The value read as a number: N and F text, the FoxPro binary types, a number written in a
// character field, a date as CCYYMMDD, a logical as 1 or 0. Blank or unreadable gives 0.
double numberValue(const char *rec, const Field &f);

// The value read as a logical: "T", "t", "Y", "y" are true; everything else is false. A
// numeric field is true when not 0.
bool logicalValue(const char *rec, const Field &f);

// The value of a date field (or a CCYYMMDD text); !ok() when blank or not a valid date.
std::chrono::year_month_day dateValue(const char *rec, const Field &f);

// A number as the text of a field of that width and number of decimals, right-aligned;
// empty when it does not fit.
std::string formatNumber(double value, int width, int decimals);

// Writers. Each writes the field's stored form into `rec` and returns false, leaving the
// field unchanged, when the value cannot be stored in it (the reason in `error`).
//   setText:    C cut or padded with blanks; N/F the text read as a number (blank clears);
//               L the first character (T/Y true, F/N false, blank unset); D CCYYMMDD or blank.
//   setNumber:  N/F right-aligned with the field's decimals; C left-aligned; L true when not 0.
//   setLogical: L "T"/"F"; C "T"/"F"; N/F 1 or 0.
bool setText(char *rec, const Field &f, std::string_view text, std::string &error);
bool setNumber(char *rec, const Field &f, double value, std::string &error);
bool setLogical(char *rec, const Field &f, bool value, std::string &error);

} // namespace zep::dbf
