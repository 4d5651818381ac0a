/*
 * Fills a TShipperInfo from two sources in a fixed order. The INI settings are read first. If the
 * SHIPPER table exists and its MAIN tag has a record keyed "T", that record is read next, and its
 * fields overwrite the INI values. Helpers assemble the first two address lines from the INI's
 * separate street, floor and unit keys. Country is settled last, so a blank value from either
 * source falls back to a default.
 */
#include "data/ShipperInfo.h"

#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "platform/FileNames.h"
#include "platform/IniFile.h"

namespace zep {
namespace {

constexpr const char *kShipperSection = "Shipper Information";
constexpr const char *kCodSection = "COD Options";

// "a b c" from the non-empty parts after the first, each after one blank.
std::string streetLine(const IniFile &ini)
{
    // Starts with StreetNumber even when empty, then appends each non-empty part after one blank;
    // the trim removes the leading blank an empty number leaves, so "", "N", "Main" give "N Main".
    std::string line = ini.readString(kShipperSection, "StreetNumber", "");
    for (const char *key : {"StreetDirectionPrefix", "StreetName", "StreetType", "StreetDirectionSuffix"}) {
        const std::string part = ini.readString(kShipperSection, key, "");
        if (!part.empty())
            line += " " + part;
    }
    return Trim(line);
}

// Unit brings its own leading blank, so a unit alone gives " UNIT: 5" before trimming and "UNIT:
// 5" after; with both set the result is "FLOOR: 2 UNIT: 5".
std::string floorAndUnit(const IniFile &ini)
{
    std::string line;
    const std::string floor = ini.readString(kShipperSection, "AddressFloor", "");
    const std::string unit = ini.readString(kShipperSection, "AddressUnit", "");
    if (!floor.empty())
        line = "FLOOR: " + floor;
    if (!unit.empty())
        line += " UNIT: " + unit;
    return Trim(line);
}

// optional selects optFetch for every field instead of fetch; cse2 is read this way.
void readAddress(DataTable *t, TShipperInfo::Address &a, bool optional)
{
    const auto get = [&](const char *field) { return optional ? optFetch(t, field) : fetch(t, field); };
    a.name = get("CSE_NAME");
    a.addr1 = get("CSE_ADDR1");
    a.addr2 = get("CSE_ADDR2");
    a.addr3 = get("CSE_ADDR3");
    a.postal = get("CSE_POSTAL");
    a.city = get("CSE_CITY");
    a.province = get("CSE_PROV");
    a.country = get("CSE_CTRY");
}

} // namespace

void TShipperInfo::loadFromSettings(const IniFile &ini, const std::string &shipperDir, DataSession &session)
{
    // Account number, shipper id and the other fields read here are overwritten by loadFromRecord
    // whenever a main record is found.
    const auto text = [&](const char *key) { return ini.readString(kShipperSection, key, ""); };
    accountNo = text("ZEPAccount");
    shipperId = text("ShipperID");
    name = text("CompanyName");
    addr1 = streetLine(ini);
    addr2 = floorAndUnit(ini);
    addr3 = Trim(text("AddressLine3"));
    postal = text("PostalCode");
    city = text("City");
    province = text("Province");
    contact = text("ContactName");
    phone = text("Telephone");
    fax = text("Fax");
    taxId = text("CustomsID");

    // When the key is missing, cod.same defaults to true.
    cod.same = ini.readBool(kCodSection, "Use Shipper Address", true);
    cod.name = ini.readString(kCodSection, "COD Company Name", "");
    cod.address = ini.readString(kCodSection, "COD Address", "");
    cod.postal = ini.readString(kCodSection, "COD Postal", "");
    cod.city = ini.readString(kCodSection, "COD City", "");
    cod.province = ini.readString(kCodSection, "COD Prov", "");
    cod.contact = ini.readString(kCodSection, "COD Contact Name", "");
    cod.phone = ini.readString(kCodSection, "COD Telephone", "");

    // The table is opened only for this lookup and is closed again whether or not the seek found
    // the record.
    const std::string table = joinPath(shipperDir, "SHIPPER");
    if (pathExists(table + ".dbf")) {
        DataTable *t = mOpen(session, table, "MAIN");
        if (d4seek(t, "T") == r4success)
            loadFromRecord(t);
        d4close(t);
    }
    // Country comes from the INI only when no record set it or the record left it blank; the INI
    // default is CA.
    if (Trim(country).empty())
        country = ini.readString(kShipperSection, "Country", "CA");
}

// Copies from whatever record t is positioned on, so the caller must have sought it first. Plain
// fetch is used for most fields, and optFetch or optTfetch for SH_COUNTRY and the later flags.
void TShipperInfo::loadFromRecord(DataTable *t)
{
    shipperId = fetch(t, "SHIPPER_ID");
    accountNo = fetch(t, "SH_ACCTNO");
    name = fetch(t, "SH_NAME");
    contact = fetch(t, "SH_CONTACT");
    isMain = tfetch(t, "MAIN");
    country = optFetch(t, "SH_COUNTRY");
    // A blank SH_COUNTRY becomes CA here, so once a record is read, the INI Country fallback in
    // loadFromSettings never applies.
    if (Trim(country).empty())
        country = "CA";

    addr1 = fetch(t, "SH_ADDR1");
    addr2 = fetch(t, "SH_ADDR2");
    addr3 = fetch(t, "SH_ADDR3");
    postal = fetch(t, "SH_POSTAL");
    city = fetch(t, "SH_CITY");
    province = fetch(t, "SH_PROV");
    phone = fetch(t, "SH_PHONE");
    fax = fetch(t, "SH_FAX");
    taxId = fetch(t, "SH_TAXID");

    commissioned = tfetch(t, "COMMD");
    seqNo = lfetch(t, "SEQNO");
    trackNum = lfetch(t, "TRACK_NUM");
    page = lfetch(t, "PAGE");
    book1 = lfetch(t, "BOOK1");
    book2 = lfetch(t, "BOOK2");
    // cse is read with plain fetch; cse2 below reads the same CSE fields again with optFetch.
    readAddress(t, cse, false);

    cod.same = tfetch(t, "CODSAME");
    cod.name = fetch(t, "CODNAME");
    cod.contact = fetch(t, "CODCONTACT");
    cod.address = fetch(t, "CODADDRESS");
    cod.postal = fetch(t, "CODPOSTAL");
    cod.city = fetch(t, "CODCITY");
    cod.province = fetch(t, "CODPROV");
    cod.phone = fetch(t, "CODPHONE");
    usCod.same = tfetch(t, "USCOD_SAME");
    usCod.name = fetch(t, "USCOD_NAME");
    usCod.contact = fetch(t, "USCOD_CONT");
    usCod.address = fetch(t, "USCOD_ADDR");
    usCod.postal = fetch(t, "USCOD_POST");
    usCod.city = fetch(t, "USCOD_CITY");
    usCod.province = fetch(t, "USCOD_PROV");
    usCod.phone = fetch(t, "USCOD_PHON");

    useCse = tfetch(t, "USE_CSE");
    useCc = tfetch(t, "USE_CC");
    useUsDirect = tfetch(t, "USE_US_DIR");
    cseGroupBy = lfetch(t, "CSE_GRP_BY");
    cseBroker = fetch(t, "CSE_BROKER");
    idgIata = tfetch(t, "IDG_IATA");
    ddgIata = optTfetch(t, "DDG_IATA");
    tdg = optTfetch(t, "TDG");
    cbTdg = optTfetch(t, "CB_TDG");
    nacb = tfetch(t, "NACB");
    exchColl = optTfetch(t, "exch_coll");
    isc = optTfetch(t, "ISC");
    iscTypes = optFetch(t, "isc_types");
    eInv = optTfetch(t, "E_INV");
    dryIce = optTfetch(t, "DRY_ICE");
    proResp = optTfetch(t, "PRO_RESP");

    // Only a non-main record fills cse2 and usCod2, from the same field names as cse and usCod;
    // for the main record they keep their earlier contents.
    if (!isMain) {
        readAddress(t, cse2, true);
        usCod2.name = optFetch(t, "USCOD_NAME");
        usCod2.contact = optFetch(t, "USCOD_CONT");
        usCod2.phone = optFetch(t, "USCOD_PHON");
        usCod2.city = optFetch(t, "USCOD_CITY");
        usCod2.postal = optFetch(t, "USCOD_POST");
    }
}

// The index follows the texts array: 7 gives country and 11 gives taxId; a negative index or one
// above 11 gives an empty string.
std::string TShipperInfo::textByNumber(int n) const
{
    const std::string *texts[] = {&name, &addr1, &addr2, &addr3, &postal, &city,
                                  &province, &country, &contact, &phone, &fax, &taxId};
    return (n >= 0 && n < 12) ? *texts[n] : std::string();
}

} // namespace zep
