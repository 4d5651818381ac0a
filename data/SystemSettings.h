// The settings store over the host INI files "NORVANEX.INI" (program directory) and
// "NXSystem.ini" (data directory): typed parameters read once and cached, the directories
// every file name is built from, the shipper information, and the writes the host relies on
// at every start.
#pragma once

#include "data/Params.h"
#include "data/ShipperInfo.h"
#include "platform/IniFile.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zep {

class DataSession;

class TSystemSettings {
public:
    // `iniPath` is the full path of NORVANEX.INI. With `loadShipper`, the shipper
    // information is loaded from the INI file and the SHIPPER table (through `session`).
    TSystemSettings(const std::string &iniPath, bool loadShipper, DataSession &session);
    // Writes the two "Commercial Invoice" lists back.
    ~TSystemSettings();
    TSystemSettings(const TSystemSettings &) = delete;
    TSystemSettings &operator=(const TSystemSettings &) = delete;

    // The process-wide store (set by the main window for its lifetime; nullptr otherwise).
    static TSystemSettings *instance();
    static void setInstance(TSystemSettings *settings);

    // Host program version + " " + "EX "/"CX " + flags M, C, U, R + " " OldBook1 + " " OldBook2.
    std::string SystemDescription();

    const std::string &systemDir() const { return m_systemDir; }
    const std::string &ratingDir() const { return m_ratingDir; }
    const std::string &customerDir() const { return m_customerDir; }
    const std::string &dataDir() const { return m_dataDir; }
    const std::string &exportDir() const { return m_exportDir; }
    const std::string &shipperDir() const { return m_shipperDir; }
    const std::string &hostVersion() const { return m_hostVersion; }
    int unitsIndex() const { return m_units; } // 0 Imperial, 1 Metric
    TShipperInfo &shipper() { return m_shipper; }
    IniFile &mainIni() { return m_ini; }
    IniFile &systemIni() { return m_nxSystem; }
    const std::vector<std::string> &declarationsOfGoods() const { return m_goods; }
    const std::vector<std::string> &declarationStatements() const { return m_statements; }
    const std::vector<std::unique_ptr<TReference>> &references() const { return m_references; }

    // A parameter by file ("NORVANEX.INI" or "NXSystem.ini"), section and key, compared
    // without regard to case; nullptr when the store declares no such key.
    TParam *param(std::string_view file, std::string_view section, std::string_view key) const;
    size_t paramCount() const { return m_params.size(); }

    // System Settings
    TBooleanParam *Korvid = nullptr; // the alternate-host setting
    TBooleanParam *ZEPRetail = nullptr;
    TModeParam *Mode = nullptr;
    TBooleanParam *MultiShipper = nullptr;
    TBooleanParam *MultiShipper2 = nullptr; // the second parameter on the same key
    TBooleanParam *Reseller = nullptr;
    TResellerPOSModeParam *ResellerPOSMode = nullptr;
    TStringParam *OldBook1 = nullptr;
    TStringParam *OldBook2 = nullptr;
    TStringParam *Language = nullptr;
    TStringParam *PickupLocation = nullptr;
    TStringParam *ClosingTime = nullptr;
    TStringParam *ReadyTime = nullptr;
    TBooleanParam *AddCustIdtoRef = nullptr;
    TBooleanParam *ServerBasedRates = nullptr;
    TStringParam *ShipRef1TypeCode = nullptr;
    TStringParam *ShipRef2TypeCode = nullptr;
    TBooleanParam *ValidateResellerReference = nullptr;
    TBooleanParam *Zidizarozu = nullptr;
    TBooleanParam *ShowNACB = nullptr;
    TBooleanParam *Rudodade = nullptr;
    TBooleanParam *ExchangeCollect = nullptr;
    TBooleanParam *COS = nullptr;
    TBooleanParam *ISC = nullptr;
    TIntegerParam *PickupTypeSelected = nullptr;
    // Shipper Information
    TStringParam *StreetNumber = nullptr;
    TStringParam *StreetName = nullptr;
    TStringParam *StreetType = nullptr;
    TStringParam *StreetDirectionPrefix = nullptr;
    TStringParam *StreetDirectionSuffix = nullptr;
    TStringParam *AddressFloor = nullptr;
    TStringParam *AddressUnit = nullptr;
    TStringParam *AddressLine3 = nullptr;
    // Version Info
    TStringParam *RateVersion = nullptr;
    TStringParam *URCVersion = nullptr;
    TBooleanParam *VersionChange = nullptr;
    // ASYNC
    TStringParam *MailboxID = nullptr;
    // COD Options
    TBooleanParam *UseTaglessCOD = nullptr;
    TIntegerParam *CODReferenceMapping = nullptr;
    // Invoice
    TBooleanParam *ShowAdditional = nullptr;
    TBooleanParam *CaptureInvoice = nullptr;
    TBooleanParam *ElectronicCustomsDocs = nullptr;
    // Direct To Eltron Setup
    TIntegerParam *EltronLength = nullptr;
    // Printer Setup
    TIntegerParam *PkgPrintType = nullptr;
    TIntegerParam *InvPrintType = nullptr;
    TIntegerParam *KeyPrintType = nullptr;
    TIntegerParam *ECODReceiptPrintType = nullptr;
    TStringParam *ReportPrinter = nullptr;
    // NXSystem.ini
    TBooleanParam *ShowCSE = nullptr;
    TBooleanParam *ShowCC = nullptr;
    TBooleanParam *ShowCSE_CC = nullptr;
    TBooleanParam *ShowUSDirect = nullptr;
    TBooleanParam *AdministrationMode = nullptr;

    // Keys of the host's that the store declares but this program does not read, by section.
    enum class Kind { Boolean, Integer, RateSource, Text, TextList, Date, Enciphered };
    struct DeclaredKeys {
        bool systemIni; // NXSystem.ini rather than NORVANEX.INI
        const char *section;
        Kind kind;
        const char *fallback;
        std::initializer_list<const char *> keys;
    };

private:
    template <typename P, typename... Args>
    P *add(IniFile &ini, Args &&...args);
    void declare(std::initializer_list<DeclaredKeys> groups);
    std::string directory(const char *key, const std::string &fallback);
    void readList(const char *prefix, std::vector<std::string> &list);
    void writeList(const char *prefix, const std::vector<std::string> &list);
    void normaliseUnits();

    IniFile m_ini;
    IniFile m_nxSystem;
    std::vector<std::unique_ptr<TParam>> m_params;
    std::vector<std::unique_ptr<TReference>> m_references;
    std::string m_systemDir;
    std::string m_ratingDir;
    std::string m_customerDir;
    std::string m_dataDir;
    std::string m_exportDir;
    std::string m_shipperDir;
    std::string m_hostVersion;
    int m_units = 0;
    TShipperInfo m_shipper;
    std::vector<std::string> m_goods;
    std::vector<std::string> m_statements;
};

} // namespace zep
