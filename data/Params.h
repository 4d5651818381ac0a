// Settings parameters: each knows its INI file, section, key and default, reads its key on
// first use and keeps the value for the rest of the run; a write goes to the file at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zep {

class IniFile;

class TParam {
public:
    TParam(IniFile &ini, std::string section, std::string key);
    virtual ~TParam();
    TParam(const TParam &) = delete;
    TParam &operator=(const TParam &) = delete;

    IniFile &file() const { return m_ini; }
    const std::string &section() const { return m_section; }
    const std::string &key() const { return m_key; }
    bool loaded() const { return m_loaded; }

protected:
    IniFile &m_ini;
    std::string m_section;
    std::string m_key;
    bool m_loaded = false;
};

class TBooleanParam : public TParam {
public:
    TBooleanParam(IniFile &ini, std::string section, std::string key, bool fallback);
    bool value();
    void setValue(bool value); // written as "1" or "0"

private:
    bool m_default;
    bool m_value = false;
};

class TIntegerParam : public TParam {
public:
    TIntegerParam(IniFile &ini, std::string section, std::string key, int fallback);
    int value();

protected:
    int m_default;
    int m_value = 0;
};

// An 8-bit flag: the low 8 bits of the integer; not 0 means the EX mode, 0 the CX mode.
class TModeParam : public TIntegerParam {
public:
    TModeParam(IniFile &ini, std::string section, std::string key);
    std::uint8_t value();
    bool isEX() { return value() != 0; }
};

// An 8-bit value read as TModeParam does, and written.
class TResellerPOSModeParam : public TIntegerParam {
public:
    TResellerPOSModeParam(IniFile &ini, std::string section, std::string key);
    std::uint8_t value();
    void setValue(std::uint8_t value);
};

// An 8-bit value read as TModeParam does (declared; this program does not read it).
class TRateSourceParam : public TIntegerParam {
public:
    TRateSourceParam(IniFile &ini, std::string section, std::string key);
    std::uint8_t value();
};

class TStringParam : public TParam {
public:
    TStringParam(IniFile &ini, std::string section, std::string key, std::string fallback);
    const std::string &value();
    void setValue(const std::string &value);

private:
    std::string m_default;
    std::string m_value;
};

// Declarations of the host's settings that this program does not read: they keep their
// place in the store so that it stays whole.
class TStringListParam : public TParam {
public:
    using TParam::TParam;
};

class TDateParam : public TParam {
public:
    TDateParam(IniFile &ini, std::string section, std::string key, std::chrono::year_month_day fallback);
    std::chrono::year_month_day defaultValue() const { return m_default; }

private:
    std::chrono::year_month_day m_default;
};

class TEncryptedStringParam : public TParam {
public:
    using TParam::TParam;
};

// A floating value kept in a data file under a key (declared over the rating directory's
// "dimfact"; not read by this program).
class TDoubleFileSourceParam : public TParam {
public:
    TDoubleFileSourceParam(IniFile &ini, std::string dataFile, std::string key);
    const std::string &dataFile() const { return m_dataFile; }

private:
    std::string m_dataFile;
};

// The settings of one reference field: section "Reference N" or "Package Reference N".
class TReference {
public:
    TReference(IniFile &ini, const std::string &section, const std::string &defaultName);

    TStringParam name;
    TBooleanParam visible;
    TBooleanParam enabled;
    TBooleanParam required;
    TBooleanParam locked;
    TBooleanParam printOnLabel;
    TBooleanParam printBarCode;
    TBooleanParam unique;
};

} // namespace zep
