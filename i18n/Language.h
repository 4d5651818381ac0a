// The two languages: the bilingual pick between English and French literals held in the
// program, and numbered messages from the language table LANGUAGE.DBF.
#pragma once

#include <string>
#include <string_view>

namespace zep {

// The French text when `language` is exactly "FR" (case matters), otherwise the English.
// The literals are UTF-8 source text; the result is Windows-1252, as all data text.
std::string pickLanguage(std::string_view language, std::string_view english, std::string_view french);

// Message `number` of `language` from directory/LANGUAGE.DBF (tag MESSAGEID, key "%2s%5d");
// empty when the table or the message is missing.
std::string messageText(std::string_view language, int number, const std::string &directory);

// The key of a row of tag FORM: "%-2s%-20s%-43s%-8s" of the trimmed names (longer names
// are not cut).
std::string formKey(std::string_view language, std::string_view form, std::string_view component,
                    std::string_view property);

} // namespace zep
