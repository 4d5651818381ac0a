/*
 * Implements settings parameters that each read their key once and then cache it. Each value()
 * reads its key from the bound IniFile only on the first call, stores it and sets m_loaded, and
 * returns the stored value on every later call. Each setValue writes to the file first and then
 * updates the same cache, so later reads skip the file. The 8-bit kinds reuse the integer cache
 * and mask it. TReference builds its eight fields over one shared section.
 */
#include "data/Params.h"

#include "platform/IniFile.h"

namespace zep {

// The IniFile is held by reference, so the file object must outlive the parameter; section and key
// are taken by value and moved in.
TParam::TParam(IniFile &ini, std::string section, std::string key)
    : m_ini(ini), m_section(std::move(section)), m_key(std::move(key))
{
}

TParam::~TParam() = default;

TBooleanParam::TBooleanParam(IniFile &ini, std::string section, std::string key, bool fallback)
    : TParam(ini, std::move(section), std::move(key)), m_default(fallback)
{
}

// The first call reads the key with m_default as the fallback; later calls return the cached value
// even if the file changes meanwhile.
bool TBooleanParam::value()
{
    if (!m_loaded) {
        m_value = m_ini.readBool(m_section, m_key, m_default);
        m_loaded = true;
    }
    return m_value;
}

// Writes before caching; because m_loaded is set here, a value set before any read is never
// replaced by a later read of the file.
void TBooleanParam::setValue(bool value)
{
    m_ini.writeBool(m_section, m_key, value);
    m_value = value;
    m_loaded = true;
}

TIntegerParam::TIntegerParam(IniFile &ini, std::string section, std::string key, int fallback)
    : TParam(ini, std::move(section), std::move(key)), m_default(fallback)
{
}

// The read result is cast to int and cached the same way as TBooleanParam::value.
int TIntegerParam::value()
{
    if (!m_loaded) {
        m_value = static_cast<int>(m_ini.readInteger(m_section, m_key, m_default));
        m_loaded = true;
    }
    return m_value;
}

TModeParam::TModeParam(IniFile &ini, std::string section, std::string key)
    : TIntegerParam(ini, std::move(section), std::move(key), 0)
{
}

// Keeps only the low 8 bits of the cached integer: a stored 257 gives 1 and 256 gives 0, so isEX
// treats 256 as the CX mode.
std::uint8_t TModeParam::value()
{
    return static_cast<std::uint8_t>(TIntegerParam::value() & 0xFF);
}

TResellerPOSModeParam::TResellerPOSModeParam(IniFile &ini, std::string section, std::string key)
    : TIntegerParam(ini, std::move(section), std::move(key), 0)
{
}

std::uint8_t TResellerPOSModeParam::value()
{
    return static_cast<std::uint8_t>(TIntegerParam::value() & 0xFF);
}

// Shares m_value with the integer read, so after this call both TIntegerParam::value and the
// masked value() return what was set, without rereading the file.
void TResellerPOSModeParam::setValue(std::uint8_t value)
{
    m_ini.writeInteger(m_section, m_key, value);
    m_value = value;
    m_loaded = true;
}

TRateSourceParam::TRateSourceParam(IniFile &ini, std::string section, std::string key)
    : TIntegerParam(ini, std::move(section), std::move(key), 0)
{
}

std::uint8_t TRateSourceParam::value()
{
    return static_cast<std::uint8_t>(TIntegerParam::value() & 0xFF);
}

TStringParam::TStringParam(IniFile &ini, std::string section, std::string key, std::string fallback)
    : TParam(ini, std::move(section), std::move(key)), m_default(std::move(fallback))
{
}

// Returns a reference to the cached string; it refers to m_value, which the next setValue
// replaces.
const std::string &TStringParam::value()
{
    if (!m_loaded) {
        m_value = m_ini.readString(m_section, m_key, m_default);
        m_loaded = true;
    }
    return m_value;
}

void TStringParam::setValue(const std::string &value)
{
    m_ini.writeString(m_section, m_key, value);
    m_value = value;
    m_loaded = true;
}

TDateParam::TDateParam(IniFile &ini, std::string section, std::string key, std::chrono::year_month_day fallback)
    : TParam(ini, std::move(section), std::move(key)), m_default(fallback)
{
}

// Passes an empty section to the base; the data file path is kept separately in m_dataFile.
TDoubleFileSourceParam::TDoubleFileSourceParam(IniFile &ini, std::string dataFile, std::string key)
    : TParam(ini, "", std::move(key)), m_dataFile(std::move(dataFile))
{
}

// Each of the eight fields is its own parameter over the same section; only name takes the
// caller's default, and among the booleans only Visible, Print on Label and Unique default to
// true.
TReference::TReference(IniFile &ini, const std::string &section, const std::string &defaultName)
    : name(ini, section, "Name", defaultName),
      visible(ini, section, "Visible", true),
      enabled(ini, section, "Enabled", false),
      required(ini, section, "Required", false),
      locked(ini, section, "Locked", false),
      printOnLabel(ini, section, "Print on Label", true),
      printBarCode(ini, section, "Print BarCode", false),
      unique(ini, section, "Unique", true)
{
}

} // namespace zep
