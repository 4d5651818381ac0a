/*
 * Resolves texts in the two languages: an inline English/French pick, numbered messages looked up
 * in LANGUAGE.DBF under tag MESSAGEID, and the tag FORM keys that the form translator seeks.
 */
#include "i18n/Language.h"

#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "platform/Cp1252.h"
#include "platform/FileNames.h"

namespace zep {

std::string pickLanguage(std::string_view language, std::string_view english, std::string_view french)
{
    return utf8ToCp1252(language == "FR" ? french : english);
}

std::string messageText(std::string_view language, int number, const std::string &directory)
{
    const std::string table = joinPath(directory, "LANGUAGE");
    if (!pathExists(table + ".DBF"))
        return {};
    auto session = OpenData();
    DataTable *t = mOpen(*session, table, "MESSAGEID");
    // Both parts are right-aligned, so language "FR" and message 12 give "FR" followed by three
    // spaces and "12"; a failed seek gives an empty text.
    const std::string key = lPad(language, 2, ' ') + lPad(std::to_string(number), 5, ' ');
    std::string text = d4seek(t, key) == r4success ? fetch(t, "TEXT") : std::string();
    d4close(t);
    return text;
}

std::string formKey(std::string_view language, std::string_view form, std::string_view component,
                    std::string_view property)
{
    return rPad(Trim(language), 2, ' ') + rPad(Trim(form), 20, ' ') + rPad(Trim(component), 43, ' ')
           + rPad(Trim(property), 8, ' ');
}

} // namespace zep
