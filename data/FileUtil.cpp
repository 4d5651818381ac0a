/*
 * Directory, copy, date-naming, clock and pause helpers of the table-access library. GetTransDir
 * and yymmdd together name a day's tables, as in a "yyyymm" directory holding S<yymmdd>.
 * setDelayPump and delay share one function-local static: a pump installed before delay runs is
 * called on every tick, while an empty one leaves a plain sleep.
 */
#include "data/FileUtil.h"

#include "platform/FileNames.h"
#include "platform/FileVersion.h"
#include "platform/SystemInfo.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zep {
namespace {

std::function<void()> &delayPump()
{
    // Created on first use, so a setDelayPump call made during static initialisation still finds
    // it constructed.
    static std::function<void()> pump;
    return pump;
}

} // namespace

std::string SafeDir(std::string_view dir)
{
    std::string out(dir);
    // The size check keeps a lone "/" root. For example, "dir//" becomes "dir".
    while (out.size() > 1 && (out.back() == '/' || out.back() == '\\'))
        out.pop_back();
    return out;
}

bool MakeDir(std::string_view dir)
{
    std::error_code ec;
    const std::filesystem::path p{std::string(dir)};
    std::filesystem::create_directories(p, ec);
    // Testing is_directory instead of the create result makes an already existing directory
    // succeed, and a plain file at the path fail.
    return std::filesystem::is_directory(p, ec);
}

bool FileCopy(std::string_view src, std::string_view dst)
{
    std::ifstream in(resolvePath(src), std::ios::binary);
    if (!in)
        return false;
    const std::string target = resolvePath(dst);
    // The copy goes to a side file first and then replaces the target by rename, so a failure
    // leaves the old dst untouched and removes the side file.
    const std::string tmp = target + ".copy";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << in.rdbuf();
        out.flush();
        if (!out || in.bad()) {
            out.close();
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), target.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

std::string GetTransDir(std::string_view dir, std::chrono::year_month_day date)
{
    char buf[16];
    // The modulo operations keep the text within the buffer; year 2024, month 3 gives "202403".
    std::snprintf(buf, sizeof buf, "%04d%02u", static_cast<int>(date.year()) % 10000,
                  static_cast<unsigned>(date.month()) % 100);
    return joinPath(SafeDir(dir), buf);
}

std::string yymmdd(std::chrono::year_month_day date)
{
    char buf[16];
    // Adding 100 before the second modulo keeps negative years non-negative; a year of 2005 gives
    // "05".
    std::snprintf(buf, sizeof buf, "%02d%02u%02u", (static_cast<int>(date.year()) % 100 + 100) % 100,
                  static_cast<unsigned>(date.month()) % 100, static_cast<unsigned>(date.day()) % 100);
    return buf;
}

std::string DateText(std::chrono::year_month_day date)
{
    char text[16];
    // The year is not reduced here, so a year beyond four digits widens the text; the buffer still
    // fits.
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()));
    return text;
}

std::string nowText(const char *format)
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    // strftime returns 0 when the result does not fit in 64 bytes or is empty, and that gives an
    // empty string.
    return std::strftime(buf, sizeof buf, format, &tm) > 0 ? std::string(buf) : std::string();
}

std::string GetFileVersion(std::string_view file)
{
    return readFileVersion(file);
}

std::string GetOSVersion()
{
    return osDescription();
}

void setDelayPump(std::function<void()> pump)
{
    delayPump() = std::move(pump);
}

void delay(int seconds)
{
    // steady_clock keeps a change of the wall clock from shortening or lengthening the pause. A
    // zero or negative count returns without calling the pump.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (delayPump())
            delayPump()();
        // Each tick is one pump call plus 50 ms, so the pause can overrun by up to one tick.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace zep
