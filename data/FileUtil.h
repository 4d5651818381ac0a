// File and system helpers of the table-access library.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace zep {

// The directory without trailing "/" or "\" (callers append "/" and a name).
std::string SafeDir(std::string_view dir);
// Creates the directory and any missing parents; true when it exists afterwards.
bool MakeDir(std::string_view dir);
// Copies `src` over `dst` (replacing it); true on success. A failed copy leaves no partial
// `dst` behind.
bool FileCopy(std::string_view src, std::string_view dst);
// The transaction directory of a shipping day: dir + "/" + the date as "yyyymm".
std::string GetTransDir(std::string_view dir, std::chrono::year_month_day date);
// The date as "yymmdd", naming the day's tables (S<yymmdd>.dbf, ...).
std::string yymmdd(std::chrono::year_month_day date);
// The date as CCYYMMDD, the stored form of a date field.
std::string DateText(std::chrono::year_month_day date);
// The local date and time formatted with strftime (e.g. "%Y%m%d", "%H:%M:%S").
std::string nowText(const char *format);
// The FileVersion text of an executable (empty when it has none).
std::string GetFileVersion(std::string_view file);
// A description of the operating system.
std::string GetOSVersion();
// Pauses `seconds` seconds, calling the installed pump about every 50 ms so that a window
// stays responsive.
void delay(int seconds);
void setDelayPump(std::function<void()> pump);

} // namespace zep
