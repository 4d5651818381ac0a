/*
 * Builds the program's settings from the host INI file and from NXSystem.ini in the data
 * directory, in numbered stages whose order matters. Later defaults and directories depend on
 * values read earlier, such as Mode, Korvid and the data directory. m_params owns every parameter
 * except the reference fields, which m_references owns. Named parameters are reached through the
 * typed pointers add returns, and the rest through declare's grouped key lists, so param() can
 * find any of them by file, section and key. Some stages write to the files as they go: the EXE
 * version, forced switches, the UNITS spelling and CaptureInvoice.
 */
#include "data/SystemSettings.h"

#include "data/FileUtil.h"
#include "platform/FileNames.h"

#include <chrono>

namespace zep {
namespace {

constexpr const char *kSystem = "System Settings";
constexpr const char *kSystemLower = "System settings";
constexpr const char *kDirectories = "System Directories";
constexpr const char *kShipperInfo = "Shipper Information";
constexpr const char *kCommercialInvoice = "Commercial Invoice";
constexpr const char *kPrinters = "Printer Setup";
constexpr const char *kWindowsDefault = "Windows Default";

TSystemSettings *g_instance = nullptr;

// Case-insensitive equality for ASCII only: just a to z are folded, so "Key" matches "KEY" but
// other characters must be identical.
bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Subtracting 32 turns a lower-case ASCII letter into upper case, for example 'k' (107)
        // into 'K' (75).
        const auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        if (up(a[i]) != up(b[i]))
            return false;
    }
    return true;
}

// The current calendar day in UTC, since system_clock counts from the UTC epoch; it is the default
// of every declared Date parameter.
std::chrono::year_month_day today()
{
    return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
}

using Kind = TSystemSettings::Kind;
// Values for DeclaredKeys::systemIni: kNx groups bind to NXSystem.ini and kMain groups to the host
// INI.
constexpr bool kMain = false;
constexpr bool kNx = true;

} // namespace

// Returns whatever setInstance registered, or null; the constructor does not register itself.
TSystemSettings *TSystemSettings::instance()
{
    return g_instance;
}

void TSystemSettings::setInstance(TSystemSettings *settings)
{
    g_instance = settings;
}

// Creates a parameter bound to ini and moves ownership into m_params. The returned raw pointer
// stays valid for this object's life because growing the vector moves only the unique_ptr, not its
// target.
template <typename P, typename... Args>
P *TSystemSettings::add(IniFile &ini, Args &&...args)
{
    auto param = std::make_unique<P>(ini, std::forward<Args>(args)...);
    P *raw = param.get();
    m_params.push_back(std::move(param));
    return raw;
}

// Every key in a group gets the group's kind, section and file. Booleans default to false and
// integers to 0, and only Text uses the group's fallback, with null treated as empty.
void TSystemSettings::declare(std::initializer_list<DeclaredKeys> groups)
{
    for (const DeclaredKeys &g : groups) {
        // Parameters keep a reference to the member m_nxSystem, which is reassigned in stage 8, so
        // NXSystem groups must be declared after that point to read the right file.
        IniFile &ini = g.systemIni ? m_nxSystem : m_ini;
        for (const char *key : g.keys) {
            switch (g.kind) {
            case Kind::Boolean:
                add<TBooleanParam>(ini, g.section, key, false);
                break;
            case Kind::Integer:
                add<TIntegerParam>(ini, g.section, key, 0);
                break;
            case Kind::RateSource:
                add<TRateSourceParam>(ini, g.section, key);
                break;
            case Kind::Text:
                add<TStringParam>(ini, g.section, key, g.fallback ? g.fallback : "");
                break;
            case Kind::TextList:
                add<TStringListParam>(ini, g.section, key);
                break;
            case Kind::Date:
                add<TDateParam>(ini, g.section, key, today());
                break;
            case Kind::Enciphered:
                add<TEncryptedStringParam>(ini, g.section, key);
                break;
            }
        }
    }
}

// fallback is returned when the key is missing from System Directories.
std::string TSystemSettings::directory(const char *key, const std::string &fallback)
{
    return m_ini.readString(kDirectories, key, fallback);
}

// Reads prefix1, prefix2, and so on, appending to list, and stops at the first empty or missing
// key: with keys 1, 2 and 4 present, only two items are read.
void TSystemSettings::readList(const char *prefix, std::vector<std::string> &list)
{
    for (int n = 1;; ++n) {
        const std::string item = m_ini.readString(kCommercialInvoice, prefix + std::to_string(n), "");
        if (item.empty())
            break;
        list.push_back(item);
    }
}

// Writes items as prefix1 onward; keys numbered above the list's size are not touched.
void TSystemSettings::writeList(const char *prefix, const std::vector<std::string> &list)
{
    for (size_t i = 0; i < list.size(); ++i)
        m_ini.writeString(kCommercialInvoice, prefix + std::to_string(i + 1), list[i]);
}

// Only the word imperial, in any letter case, gives 0; anything else, including a blank value,
// gives 1 and is rewritten as Metric.
void TSystemSettings::normaliseUnits()
{
    std::string units = m_ini.readString(kShipperInfo, "UNITS", "Imperial");
    for (char &c : units) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    m_units = units == "imperial" ? 0 : 1;
    m_ini.writeString(kShipperInfo, "UNITS", m_units == 0 ? "Imperial" : "Metric");
}

// m_nxSystem starts over an empty path and is replaced once the data directory is known in stage
// 8.
TSystemSettings::TSystemSettings(const std::string &iniPath, bool loadShipper, DataSession &session)
    : m_ini(iniPath), m_nxSystem(std::string())
{
    // 1-3: the system directory (with its separator for now), the host program's version.
    const std::string iniDir = dirName(iniPath);
    // A root "/" is kept as is so it does not become "//"; any other directory gets a trailing "/"
    // until stage 10 applies SafeDir.
    m_systemDir = iniDir == "/" ? iniDir : iniDir + "/";
    Korvid = add<TBooleanParam>(m_ini, kSystem, "Korvid", false);
    ZEPRetail = add<TBooleanParam>(m_ini, kSystem, "ZEPRetail", false);
    // Korvid takes precedence over ZEPRetail when both are set; with neither, NX32.EXE is the
    // program whose file version is read.
    const char *hostProgram = Korvid->value() ? "KORVID.EXE" : ZEPRetail->value() ? "ZEPRETAIL.EXE" : "NX32.EXE";
    m_hostVersion = GetFileVersion(joinPath(iniDir, hostProgram));

    // 4: System Settings, Rating Options, COD Options, Invoice, Return Settings, the mode.
    OldBook1 = add<TStringParam>(m_ini, kSystem, "OldBook1", "");
    OldBook2 = add<TStringParam>(m_ini, kSystem, "OldBook2", "");
    Language = add<TStringParam>(m_ini, kSystem, "Language", "US");
    AddCustIdtoRef = add<TBooleanParam>(m_ini, kSystem, "AddCustIdtoRef", false);
    ServerBasedRates = add<TBooleanParam>(m_ini, kSystem, "Server Based Rates", false);
    ShipRef1TypeCode = add<TStringParam>(m_ini, kSystem, "Ship Ref1 Type Code", "");
    ShipRef2TypeCode = add<TStringParam>(m_ini, kSystem, "Ship Ref2 Type Code", "");
    ValidateResellerReference = add<TBooleanParam>(m_ini, kSystem, "Validate Reseller Reference", false);
    Zidizarozu = add<TBooleanParam>(m_ini, kSystem, "Zidizarozu", false);
    ShowNACB = add<TBooleanParam>(m_ini, kSystemLower, "Show NACB", false);
    Rudodade = add<TBooleanParam>(m_ini, kSystemLower, "Rudodade", false);
    // Use Tagless COD defaults to true, unlike most booleans added here.
    UseTaglessCOD = add<TBooleanParam>(m_ini, "COD Options", "Use Tagless COD", true);
    CODReferenceMapping = add<TIntegerParam>(m_ini, "COD Options", "COD Reference Mapping", 0);
    ShowAdditional = add<TBooleanParam>(m_ini, "Invoice", "Show Additional", false);
    CaptureInvoice = add<TBooleanParam>(m_ini, "Invoice", "CaptureInvoice", false);
    ElectronicCustomsDocs = add<TBooleanParam>(m_ini, "Invoice", "Electronic Customs Docs", false);
    // Keys declared here get only typed defaults (false, 0 or the group's text); none has a named
    // pointer, so other code reaches them through param().
    declare({
        {kMain, kSystem, Kind::Boolean, nullptr,
         {"Print RS PRL Receipt", "Print Date On Label", "Validate New BOL", "Order Pro Total Weight",
          "Allow EAS Discounts", "PrintConsList", "ZebraPrinter", "Enable Suspend for CX", "MPLD Over Ride",
          "Load Customer Refs 1", "Load Customer Refs 2", "Pass Ship Ref", "Auto Email", "Enable LID",
          "Auto Save Customer", "Always Key Entry", "Use US Exchange", "Use Mail List Bill Opt",
          "Use Mail List Ref Opt", "Use Mail List Srv Lvl", "Screen Flicks Main", "Screen Flicks Invoice",
          "Customer Lookup Stop", "Reference Lookup Stop", "No EOD Grid", "PrintZEPManifest", "I Am A Server",
          "Consolidation", "BondStreet", "ReindexEOD", "Dry Ice", "Default to Dry Ice", "Proactive Response",
          "Default to Proactive Response", "EOD Over Ride", "Print Invoice Selection", "LookupByRef",
          "MultiAccount", "FirstUse", "UseDefault", "UseNACBDefault", "PrintRSCReceipt", "ShowSetupScreen",
          "Cons No CustId", "No Diags", "Delivery Conf Always On", "Force SR", "Default Address to Residential",
          "Auto Delete", "ShowHints", "EnableEmail", "Use Outlook E-Mail List", "PrintInvoice", "RS Temporary",
          "Default In RS Mode", "Default In RS Mode NACB", "Default Auto Returns"}},
        {kMain, kSystem, Kind::Integer, nullptr,
         {"MPLD Days", "Scale Type", "Processing Type", "Default Dry Ice Unit", "CommissionStep",
          "Default Package Type", "Default Delivery Conf", "Auto Delete Days", "RS Temporary Level",
          "Default RS Service Level"}},
        {kMain, kSystem, Kind::RateSource, nullptr, {"Visual Rate Source"}},
        {kMain, kSystem, Kind::Text, "",
         {"Scale Settings", "Scale Port", "Scanner Port", "LivMethod", "SystemPassword", "Default Dry Ice Weight",
          "LastPortTested"}},
        {kMain, kSystemLower, Kind::Boolean, nullptr, {"WXMEnable", "CopyPakRef", "GroupMCIByHarmCode"}},
        {kMain, kSystemLower, Kind::Text, "",
         {"Default SPL", "Default Domestic SrvLvl", "Default International SrvLvl", "Default U.S.A. SrvLvl",
          "Default NACB SrvLvl", "Upload Program"}},
        {kMain, "Rating Options", Kind::Boolean, nullptr,
         {"Standard US Direct", "UseEconomy", "USSaver", "IntlSaver", "Add Fuel Surcharge"}},
        {kMain, "COD Options", Kind::Boolean, nullptr, {"Use Express COD", "Use COD", "Collect Cash Only"}},
        {kMain, "Invoice", Kind::Boolean, nullptr, {"CaptureNACBInvoice"}},
        {kMain, "Invoice", Kind::Integer, nullptr, {"Reference Mapping"}},
        {kMain, "Invoice", Kind::Text, "",
         {"Default Document Declaration", "DefaultInvoiceCurrencyType", "DefaultInvoiceCountryOfOrigin",
          "B13A Summary Number"}},
        {kMain, "Return Settings", Kind::Boolean, nullptr, {"Show ARS"}},
    });
    // Mode must exist before the EXE Version write and the print-type defaults in stage 14, both
    // of which test isEX.
    Mode = add<TModeParam>(m_ini, kSystem, "Mode");

    // 5: the version the host reads back.
    m_ini.writeString(kSystem, "EXE Version", (Mode->isEX() ? "EX" : "CX") + m_hostVersion);

    // 6-8: directories, the invoice declarations, NXSystem.ini in the data directory.
    m_ratingDir = directory("Rating", joinPath(m_systemDir, "ZNRT"));
    // Rating, just above, falls back to ZNRT under the system directory; Customer, Data and Export
    // fall back to the system directory itself. The data directory chosen here decides where
    // NXSystem.ini is read from.
    m_customerDir = directory("Customer", m_systemDir);
    m_dataDir = directory("Data", m_systemDir);
    // readList appends to the member lists; the destructor writes them back.
    readList("Declaration Of Goods ", m_goods);
    readList("Declaration Statement ", m_statements);
    m_exportDir = directory("Export", m_systemDir);
    // The member is reassigned rather than replaced, so every parameter bound to m_nxSystem from
    // here on reads this file.
    m_nxSystem = IniFile(joinPath(m_dataDir, "NXSystem.ini"));

    // 9: the NXSystem.ini settings; four of them are false for every run.
    ShowUSDirect = add<TBooleanParam>(m_nxSystem, "US Direct", "Show US Direct", false);
    ShowCSE_CC = add<TBooleanParam>(m_nxSystem, "CSE / CC", "Show CSE_CC", false);
    ShowCSE = add<TBooleanParam>(m_nxSystem, "CSE / CC", "Show CSE", false);
    ShowCC = add<TBooleanParam>(m_nxSystem, "CSE / CC", "Show CC", false);
    declare({
        {kNx, "CSE / CC", Kind::Integer, nullptr, {"Consolidaton Type"}},
        {kNx, "CSE / CC", Kind::Boolean, nullptr, {"Capture One Invoice Only", "Invoice Capture"}},
    });
    // setValue writes false to NXSystem.ini on each construction and caches it, so the value the
    // file held beforehand is never seen.
    for (TBooleanParam *forced : {ShowUSDirect, ShowCSE_CC, ShowCSE, ShowCC})
        forced->setValue(false);

    // 10: the system directory loses its separator.
    AdministrationMode = add<TBooleanParam>(m_nxSystem, kSystem, "Administration Mode", false);
    // The directory fallbacks in stages 6 to 8 were built from the form with the separator; only
    // code after this line sees SafeDir's result.
    m_systemDir = SafeDir(m_systemDir);

    // 11: the shipper switches; the retail program forces its own.
    MultiShipper = add<TBooleanParam>(m_ini, kSystem, "MultiShipper", false);
    MultiShipper2 = add<TBooleanParam>(m_ini, kSystem, "MultiShipper", false);
    Reseller = add<TBooleanParam>(m_ini, kSystem, "Reseller", false);
    ResellerPOSMode = add<TResellerPOSModeParam>(m_ini, kSystem, "Reseller POS Mode");
    ExchangeCollect = add<TBooleanParam>(m_ini, kSystem, "ExchangeCollect", false);
    COS = add<TBooleanParam>(m_ini, kSystem, "COS", false);
    ISC = add<TBooleanParam>(m_ini, kSystem, "ISC", false);
    // These setValue calls write to the INI on every run of the retail program. Setting Reseller
    // true here also makes stage 12 pick the Multi-Shipper directory.
    if (ZEPRetail->value()) {
        Reseller->setValue(true);
        ResellerPOSMode->setValue(0);
        MultiShipper->setValue(false);
        ShowCSE_CC->setValue(false);
        ShowUSDirect->setValue(false);
    }

    // 12: the shipper directory and the shipper information.
    m_shipperDir = (Reseller->value() || MultiShipper->value()) ? directory("Multi-Shipper", m_dataDir) : m_dataDir;
    // With loadShipper false, m_shipper keeps its defaults, for example seqNo -1 and an empty
    // country.
    if (loadShipper)
        m_shipper.loadFromSettings(m_ini, m_shipperDir, session);

    // 13: UNITS is Imperial or Metric in the file from now on.
    normaliseUnits();

    // 14: the remaining settings.
    StreetNumber = add<TStringParam>(m_ini, kShipperInfo, "StreetNumber", "");
    // These street and address keys are the same ones streetLine and floorAndUnit read directly
    // from the INI; here they are added as parameters.
    StreetName = add<TStringParam>(m_ini, kShipperInfo, "StreetName", "");
    StreetType = add<TStringParam>(m_ini, kShipperInfo, "StreetType", "");
    StreetDirectionPrefix = add<TStringParam>(m_ini, kShipperInfo, "StreetDirectionPrefix", "");
    StreetDirectionSuffix = add<TStringParam>(m_ini, kShipperInfo, "StreetDirectionSuffix", "");
    AddressFloor = add<TStringParam>(m_ini, kShipperInfo, "AddressFloor", "");
    AddressUnit = add<TStringParam>(m_ini, kShipperInfo, "AddressUnit", "");
    AddressLine3 = add<TStringParam>(m_ini, kShipperInfo, "AddressLine3", "");
    RateVersion = add<TStringParam>(m_ini, "Version Info", "Rate Version", "");
    URCVersion = add<TStringParam>(m_ini, "Version Info", "URC Version", "");
    VersionChange = add<TBooleanParam>(m_ini, "Version Info", "Version Change", false);
    MailboxID = add<TStringParam>(m_ini, "ASYNC", "MailboxID", "");
    // Korvid changes two defaults: pickup location SH instead of FD, and pickup type 3 instead of
    // 1; they apply only when the keys are missing.
    PickupLocation = add<TStringParam>(m_ini, kSystem, "PickupLocation", Korvid->value() ? "SH" : "FD");
    ClosingTime = add<TStringParam>(m_ini, kSystem, "ClosingTime", "17:00:00");
    ReadyTime = add<TStringParam>(m_ini, kSystem, "ReadyTime", "09:00:00");
    PickupTypeSelected = add<TIntegerParam>(m_ini, kSystem, "PickupTypeSelected", Korvid->value() ? 3 : 1);
    EltronLength = add<TIntegerParam>(m_ini, "Direct To Eltron Setup", "Length", 8);
    // EX mode defaults the four print types to 1 and CX mode to 3.
    const int printType = Mode->isEX() ? 1 : 3;
    PkgPrintType = add<TIntegerParam>(m_ini, kPrinters, "PkgPrintType", printType);
    InvPrintType = add<TIntegerParam>(m_ini, kPrinters, "InvPrintType", printType);
    KeyPrintType = add<TIntegerParam>(m_ini, kPrinters, "KeyPrintType", printType);
    ECODReceiptPrintType = add<TIntegerParam>(m_ini, kPrinters, "ECODReceiptPrintType", printType);
    ReportPrinter = add<TStringParam>(m_ini, kPrinters, "ReportPrinter", kWindowsDefault);
    declare({
        {kMain, kShipperInfo, Kind::Text, "", {"ShipCharge", "ZEPAccount", "Email", "CompanyName"}},
        {kMain, "Export File Options", Kind::Boolean, nullptr, {"CreateFile", "IncludeVoid", "ShipmentOnly"}},
        {kMain, "ODProcess", Kind::Text, "", {"ProcessTypes", "ProcessApp"}},
        {kMain, "ODProcess", Kind::Boolean, nullptr, {"ExitApp"}},
        {kMain, "ODTRIGGER", Kind::Text, "", {"Date"}},
        {kMain, "ODTRIGGER", Kind::Integer, nullptr, {"Random", "Offset"}},
        {kMain, "Version Info", Kind::Text, "",
         {"US Rate Version", "ZEPLink Version", "NX32 Version", "OS Version", "OS Name"}},
        {kMain, "ASYNC", Kind::Text, "", {"Port", "Gateway", "PhoneNumber", "HostIP", "User", "Modem", "DialPrefix"}},
        {kMain, "ASYNC", Kind::Boolean, nullptr, {"AutoCheck", "Prompt"}},
        {kMain, kSystem, Kind::Text, "", {"PickupTime", "PickupDate", "PickupMessage"}},
        {kMain, "Direct To Eltron Setup", Kind::Text, "", {"Port"}},
        {kMain, "Direct To Eltron Setup", Kind::Integer, nullptr, {"Darkness", "Speed"}},
        {kMain, kPrinters, Kind::Text, kWindowsDefault,
         {"CommInvoicePrinter", "PackagePrinter", "KeyentryPrinter", "ARSLabelPrinter", "ARSManifestPrinter",
          "ECODReceiptPrinter", "EodPrinter", "PickupSummaryPrinter", "GCCPackagePrinter", "IntlReturnsPrinter",
          "ShipReceiptPrinter"}},
        {kMain, kPrinters, Kind::Text, "<< none >>", {"codPrinter", "fcodxpressPrinter"}},
        {kMain, kPrinters, Kind::Text, "",
         {"IDGDocumentPrinter", "ShipmentIDBarcodePrinter", "Invoice Header", "US COD Printer"}},
        {kMain, kPrinters, Kind::Integer, nullptr,
         {"PSBPrintType", "IDGPrintType", "ShipReceiptPrintType", "GCCPackagePrinterLeftMargin",
          "ThermalPrinterSideBarMargin", "Invoice Copies", "KeyEntry Copies", "Daily Manifest Copies",
          "BOL/Line Haul Summary Copies", "COS Summary Copies", "Laser IATA Declaration Copies",
          "TDG Shipping Documents Copies", "Left Margin"}},
        {kMain, kPrinters, Kind::Boolean, nullptr,
         {"ThermalPrinterShowSideBar", "GCC No Over Label", "PrintPalletCode", "Use New COD"}},
        {kMain, "AutoImport", Kind::Text, "", {"ImportPath", "TrackOutPath"}},
        {kMain, "AutoImport", Kind::Boolean, nullptr, {"AutoPrint", "OverwriteOrder", "TrackOut", "SaveErrors"}},
        {kMain, "Package", Kind::Integer, nullptr, {"Package Reference Mapping"}},
        {kMain, "EOD Custom Reports", Kind::TextList, nullptr, {"DailyReport", "WeeklyReport"}},
        {kMain, "Shipments Setup", Kind::Date, nullptr, {"ReleaseDate"}},
        {kMain, "ODBC Settings", Kind::Boolean, nullptr, {"Use Auto Refresh"}},
        {kMain, "ODBC Settings", Kind::Integer, nullptr, {"Auto Refresh"}},
        {kMain, "Internet Settings", Kind::Boolean, nullptr, {"ISP Access - Hang Up When Finished"}},
        {kMain, "Internet Settings", Kind::Text, "", {"Proxy Address", "Direct Access - User ID"}},
        {kMain, "Internet Settings", Kind::Integer, nullptr, {"Proxy Port"}},
        {kMain, "Internet Settings", Kind::Enciphered, nullptr, {"Direct Access - Password"}},
        {kMain, "IDG", Kind::Text, "",
         {"ODBC Data Source Type", "ODBC Data Source Log In Name", "ODBC Data Source Password",
          "ODBC Data Source Catalog", "ODBC Data Source Table", "Default Title of Signatory", "Default Place",
          "Reseller DG Data Source"}},
        {kMain, "IDG", Kind::Boolean, nullptr,
         {"Print For DG External Source", "Reseller Alternate DG", "Reseller DG Disable Declaraion"}},
        {kNx, "GCC", Kind::Boolean, nullptr,
         {"Show GCC", "Auto Assign To Consolidation", "Print Child Invoices US Air", "Print Child Invoices US Ground",
          "Print Child Invoices WW", "Print Child EOD US Air", "Print Child EOD US Ground", "Print Child EOD WW",
          "Print Cargo Manifest", "Lookup Sold To"}},
        {kNx, "GCC", Kind::Integer, nullptr, {"Number of Master Invoice Copies", "Number of Shipment Detail Copies"}},
        {kNx, "GCC", Kind::Text, "", {"Default NRI Broker"}},
        {kNx, "IDG", Kind::Boolean, nullptr, {"Show IDG"}},
        {kNx, "POS", Kind::Text, "", {"POS Reference Value"}},
        {kNx, "POS", Kind::Integer, nullptr, {"POS Client Time Out"}},
    });
    // Both parameters point at the dimfact file under the rating directory with an empty section,
    // so param() can find them under the host INI with an empty section.
    for (const char *key : {"CA_LB", "CA_KG"})
        add<TDoubleFileSourceParam>(m_ini, joinPath(m_ratingDir, "dimfact"), key);
    // Two shipment references use sections "Reference 1" and "Reference 2"; the four package
    // references that follow restart their default names at "Reference 1", so their defaults
    // repeat the shipment ones.
    for (int n = 1; n <= 2; ++n)
        m_references.push_back(std::make_unique<TReference>(m_ini, "Reference " + std::to_string(n),
                                                            "Reference " + std::to_string(n)));
    for (int n = 1; n <= 4; ++n)
        m_references.push_back(std::make_unique<TReference>(m_ini, "Package Reference " + std::to_string(n),
                                                            "Reference " + std::to_string(n)));

    // 15: electronic customs documents need the invoice captured.
    if (ElectronicCustomsDocs->value() && !CaptureInvoice->value())
        CaptureInvoice->setValue(true);
}

// Writes both lists back under Commercial Invoice, whether or not they changed. The global pointer
// is cleared only when it refers to this object, so destroying another instance leaves the
// registered one in place.
TSystemSettings::~TSystemSettings()
{
    writeList("Declaration Of Goods ", m_goods);
    writeList("Declaration Statement ", m_statements);
    if (g_instance == this)
        g_instance = nullptr;
}

// For a host version of 5.1 in EX mode with multi-shipper and reseller set, the text is "5.1 EX
// MR" followed by a blank, OldBook1, a blank and OldBook2.
std::string TSystemSettings::SystemDescription()
{
    std::string text = m_hostVersion + " " + (Mode->isEX() ? "EX " : "CX ");
    if (MultiShipper->value())
        text += "M";
    if (ShowCSE->value() || ShowCC->value())
        text += "C";
    if (ShowUSDirect->value())
        text += "U";
    if (Reseller->value())
        text += "R";
    return text + " " + OldBook1->value() + " " + OldBook2->value();
}

// file only chooses between the two INI files: any name other than NXSystem.ini, compared
// case-insensitively, means the host INI. Section and key compare case-insensitively as well. The
// first match in m_params wins, then the reference fields; otherwise the result is null.
TParam *TSystemSettings::param(std::string_view file, std::string_view section, std::string_view key) const
{
    const bool systemIni = sameText(file, "NXSystem.ini");
    const auto matches = [&](const TParam &p) {
        // Compares the bound file's address with the member m_nxSystem, so only parameters created
        // over that member count as NXSystem.ini.
        return (&p.file() == &m_nxSystem) == systemIni && sameText(p.section(), section) && sameText(p.key(), key);
    };
    for (const auto &p : m_params) {
        if (matches(*p))
            return p.get();
    }
    for (const auto &r : m_references) {
        for (TParam *p : std::initializer_list<TParam *>{&r->name, &r->visible, &r->enabled, &r->required, &r->locked,
                                                         &r->printOnLabel, &r->printBarCode, &r->unique}) {
            if (matches(*p))
                return p;
        }
    }
    return nullptr;
}

} // namespace zep
