// The option (*EA), reference (*FA) and package (*PA) segments of a shipment, with the
// package walk through the rows of a combined shipment or consolidated clearance.
#include "upload/Upload.h"

#include "data/Services.h"
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "msgfile/TMsg.h"
#include "upload/Segments.h"

namespace zep {
namespace {

using pld::Builder;

// Compares the value with each C string in turn, so an empty set gives false.
bool oneOf(const std::string &value, std::initializer_list<const char *> set)
{
    for (const char *s : set) {
        if (value == s)
            return true;
    }
    return false;
}

} // namespace

// Every *EA passes through checkedOption, which throws std::logic_error when the built bytes
// differ from the length listed for their code. A builder chain that drifts from its layout
// therefore stops here instead of writing a short segment.
void TUpload::option(const Builder &segment)
{
    this->segment(pld::checkedOption(segment));
}

void TUpload::writeShipmentOptions()
{
    const std::string origin = fetch(m_ship, "SH_COUNTRY");
    const std::string destination = fetch(m_ship, "ST_COUNTRY");
    const long transType = optIfetch(m_ship, "TRANS_TYPE");
    // TRANS_TYPE 1 writes CDE with the COD amount in CAD and the transaction number. TRANS_TYPE 2
    // writes CCE with the number only.
    if (transType == 1)
        option(Builder("*EA").literal("CDE").literal("09").sgn(16, 2, dfetch(m_ship, "X_COD_AMT")).literal("CAD")
                   .text(fetch(m_ship, "X_COD_TRNO"), 30));
    if (transType == 2)
        option(Builder("*EA").literal("CCE").text(fetch(m_ship, "X_COD_TRNO"), 30));
    if (tfetch(m_ship, "EXT_A_SCHG"))
        option(Builder("*EA").literal("EDS"));
    if (optTfetch(m_ship, "EXCH_COLL"))
        option(Builder("*EA").literal("EXC").sgn(16, 2, dfetch(m_ship, "EXC_AMOUNT")).text(fetch(m_ship, "EXC_CURR"), 3)
                   .count(dfetch(m_ship, "EXC_RPCT"), 3).text(fetch(m_ship, "EXC_DESC"), 50)
                   .text(fetch(m_ship, "EXC_ADDC"), 50).text(fetch(m_ship, "EXC_SMAIL"), 50)
                   .text(fetch(m_ship, "EXC_RMAIL"), 50));
    // A positive total writes the declared value when the countries differ or the origin is
    // outside CA, US, PR and VI. A CA-to-CA shipment gets none, while a GB-to-GB one gets one.
    if (m_totals.declaredValue > 0 && (origin != destination || !oneOf(origin, {"CA", "US", "PR", "VI"})))
        option(Builder("*EA").literal(optTfetch(m_ship, "DVS") ? "DVS" : "EVS").sgn(16, 2, m_totals.declaredValue)
                   .literal("CAD"));
    if (lfetch(m_ship, "RS") > 0) {
        // Indexed by returnService(). Entry 0 is the empty code, and checkedOption accepts the
        // bare "*EA" it gives as 3 bytes.
        static const char *const kReturnCodes[] = {"", "ALP", "ERL", "PNM", "RSO", "ART"};
        option(Builder("*EA").literal(kReturnCodes[returnService()]));
    }
    if (tfetch(m_ship, "SAT_DELV"))
        option(Builder("*EA").literal("SAT"));
    if (!optFetch(m_ship, "LID").empty())
        option(Builder("*EA").literal("RLI").text(optFetch(m_ship, "LID"), 10));
    // PLI is written only for cross-border, non-return, non-document shipments whose PKG_TYPE is
    // not 1 and that have E_INV set. Its last byte is "1" when ADD_DOC is set.
    if (origin != destination && lfetch(m_ship, "RS") == 0 && !tfetch(m_ship, "DOCUMENTS")
        && lfetch(m_ship, "PKG_TYPE") != 1 && optTfetch(m_ship, "E_INV"))
        option(Builder("*EA").literal("PLI").literal(tfetch(m_ship, "ADD_DOC") ? "1" : "0"));
    if ((destination == "CA" || destination == "US") && optTfetch(m_ship, "RES_IND"))
        option(Builder("*EA").literal("RES"));
}

bool TUpload::billOfMaterials()
{
    // When this is true, the references use the qualifier "BM" and their fields shift, as chosen
    // in writeShipmentReferences and writePackageReferences.
    return (m_settings.Korvid->value() || m_settings.ShowNACB->value()) && lfetch(m_ship, "CARRIER") > 0;
}

void TUpload::writeReference(int type, const std::string &qualifier, const std::string &value)
{
    // An empty value writes no *FA at all, so the reference types that are written need not be
    // consecutive.
    if (value.empty())
        return;
    segment(pld::kFA, {std::string("*FA"), static_cast<double>(type), qualifier, value});
}

std::string TUpload::withCustomerId(std::string value)
{
    // The dash follows the value with no space before it, so "PO12" with ST_CUSTID "C7" gives
    // "PO12- C7".
    if (m_settings.AddCustIdtoRef->value())
        value += "- " + EngFetch(m_ship, "ST_CUSTID");
    return value;
}

void TUpload::writeShipmentReferences()
{
    const bool bom = billOfMaterials();
    // With a bill of materials, reference 1 is TRUCK_NO and reference 2 is REFERENCE0, both
    // qualified "BM". Otherwise they are REFERENCE0 and REFERENCE1 with the configured qualifiers.
    writeReference(1, bom ? "BM" : m_settings.ShipRef1TypeCode->value(),
                   withCustomerId(EngFetch(m_ship, bom ? "TRUCK_NO" : "REFERENCE0")));
    writeReference(2, bom ? "BM" : m_settings.ShipRef2TypeCode->value(),
                   EngFetch(m_ship, bom ? "REFERENCE0" : "REFERENCE1"));
}

void TUpload::writePackageReferences()
{
    const bool bom = billOfMaterials();
    const bool reseller = m_settings.ValidateResellerReference->value();
    const auto package = [this](const char *field) { return EngFetch(m_package, field); };

    // References 3 to 6 follow one of three field layouts: bill of materials, reseller validation,
    // or the default. Only reference 3 carries the customer identifier.
    writeReference(3, bom ? "BM" : "",
                   withCustomerId(bom ? EngFetch(m_ship, "TRUCK_NO") : package(reseller ? "REFERENCE1" : "SHIP_REF1")));
    writeReference(4, "", package(bom ? "SHIP_REF1" : reseller ? "REFERENCE2" : "SHIP_REF2"));
    writeReference(5, "", package(bom ? "SHIP_REF2" : reseller ? "REFERENCE3" : "REFERENCE1"));
    writeReference(6, "", package(bom ? "REFERENCE1" : reseller ? "REFERENCE4" : "REFERENCE2"));

    // Indexed by CODReferenceMapping. Values 1 to 6 pick a package field, and a value above 6
    // gives an empty value, so no reference 7 is written.
    static const char *const kMapped[] = {"", "SHIP_REF1", "SHIP_REF2", "REFERENCE1", "REFERENCE2", "REFERENCE3",
                                          "REFERENCE4"};
    const int mapping = m_settings.CODReferenceMapping->value();
    // A COD package with a mapping writes reference 7 qualified "9V". Otherwise reference 7 is
    // REFERENCE2 with a bill of materials, nothing under reseller validation, and REFERENCE3
    // otherwise.
    if (dfetch(m_package, "COD_AMT") > 0 && mapping > 0)
        writeReference(7, "9V", mapping <= 6 ? package(kMapped[mapping]) : std::string());
    else
        writeReference(7, "", bom ? package("REFERENCE2") : reseller ? std::string() : package("REFERENCE3"));

    // Reference 8 is written for returns only.
    writeReference(8, "", lfetch(m_ship, "RS") > 0 ? package("REFERENCE1") : std::string());
}

void TUpload::writeCod()
{
    // Only CA to US counts as cross-border. It forces the tagless CDI form, USD, and the codes
    // 08/09 in place of 01/00; cashOnly picks the first code of each pair.
    const bool crossBorder = fetch(m_ship, "SH_COUNTRY") == "CA" && fetch(m_ship, "ST_COUNTRY") == "US";
    const bool tagless = crossBorder || m_settings.UseTaglessCOD->value();
    const bool cashOnly = tfetch(m_package, "CASH_ONLY");
    Builder cod("*EA");
    cod.literal(tagless ? "CDI" : "COD")
        .literal(crossBorder ? (cashOnly ? "08" : "09") : (cashOnly ? "01" : "00"))
        .sgn(16, 2, dfetch(m_package, "COD_AMT"))
        .literal(crossBorder ? "USD" : "CAD");
    // Only the tagged COD form carries the 11-character text, which is what makes it 41 bytes
    // against CDI's 30.
    if (!tagless)
        cod.text("12345678901", 11);
    option(cod);
}

void TUpload::writePackageOptions()
{
    // LPK and AHC exclude each other: an oversize package never also gets AHC.
    if (tfetch(m_package, "OVER_SIZE"))
        option(Builder("*EA").literal("LPK"));
    else if (tfetch(m_package, "ADD_HAND"))
        option(Builder("*EA").literal("AHC"));
    const double declared = dfetch(m_package, "DECL_VAL");
    if (declared > 0)
        option(Builder("*EA").literal(optTfetch(m_ship, "DVS") ? "DVS" : "EVS").sgn(16, 2, declared).literal("CAD"));
    switch (optIfetch(m_package, "del_conf")) {
    case 0: break;
    // DAS is followed by 11 blanks, which makes the 17 bytes checkedOption expects.
    case 1: option(Builder("*EA").literal("DAS").text("", 11)); break;
    case 2: option(Builder("*EA").literal("DCS")); break;
    case 3: option(Builder("*EA").literal("ADS")); break;
    // A bare "*EA" passes checkedOption as the 3-byte empty code.
    default: option(Builder("*EA")); break; // an unknown confirmation has no code
    }
    const int rs = returnService();
    // LSN is written only for return services 2 to 5 on shipments with two or more packages from
    // outside CA, US and PR. checkedOption only checks that the segment is 7 to 17 bytes.
    if (rs >= 2 && rs <= 5 && lfetch(m_ship, "PKG_COUNT") >= 2
        && !oneOf(fetch(m_ship, "SH_COUNTRY"), {"CA", "US", "PR"}))
        option(Builder("*EA").literal("LSN").literal(Base26(fetch(m_package, "TRACK_NO"))));
    if (dfetch(m_package, "COD_AMT") > 0)
        writeCod();
    if (optTfetch(m_package, "DRY_ICE"))
        option(Builder("*EA").literal("ICE").literal("1"));
    if (optTfetch(m_ship, "PRO_RESP"))
        option(Builder("*EA").literal("PAR"));
    if (tfetch(m_ship, "VRBL_CONF"))
        option(Builder("*EA").literal("VCD").text(fetch(m_ship, "SH_CONTACT"), 35).literal("0")
                   .text(m_references->telephone(fetch(m_ship, "SH_PHONE"), "CA"), 15));
}

// Writes the *PA for the current m_package row, followed by its options, its references and its
// dangerous goods, in that order.
void TUpload::writePackage(int number)
{
    const long packageType = lfetch(m_ship, "PKG_TYPE");
    const bool sender = lfetch(m_ship, "RS") > 0; // a return: the shipper is the contact
    static const char *const kTypes[] = {"02", "01", "04", "21", "03"};
    // TRANS_TYPE 2 forces "29". Otherwise PKG_TYPE 0 to 4 maps through kTypes, and any other value
    // gives "02".
    const std::string type = optIfetch(m_ship, "TRANS_TYPE") == 2 ? "29"
                             : (packageType >= 0 && packageType <= 4) ? kTypes[packageType]
                                                                      : "02";
    const double weight = dfetch(m_package, "WGT");
    // PKG_TYPE 1 writes 0 for both weight and dimensional weight. PKG_TYPE 2 at 3 or less is
    // written as 1.0, so 2.4 becomes 1.0 while 3.5 stays 3.5.
    const double packageWeight = packageType == 1 ? 0 : (packageType == 2 && weight <= 3) ? 1.0 : weight;
    // A return writes the shipper's phone, checked for the "1" prefix with CA as its country. Any
    // other shipment writes the consignee's phone with the consignee's country.
    const std::string phone = sender ? m_references->telephone(fetch(m_ship, "SH_PHONE"), "CA")
                                     : m_references->telephone(fetch(m_ship, "ST_PHONE"), fetch(m_ship, "ST_COUNTRY"));
    segment(pld::kPA, {std::string("*PA"), fetch(m_package, "TRACK_NO"), type, packageWeight,
                       fetch(m_ship, sender ? "SH_CONTACT" : "ST_CONTACT"), phone,
                       std::string(sender ? "RETURNS" : ""), std::string(tfetch(m_ship, "VOID") ? "1" : " "),
                       packageType == 1 ? 0.0 : dfetch(m_package, "DIM_WGT"), dfetch(m_package, "LENGTH"),
                       dfetch(m_package, "WIDTH"), dfetch(m_package, "HEIGHT")});
    writePackageOptions();
    writePackageReferences();
    writeDangerousGoods(number);
}

// Writes every package of the lead row, then, for CSE or CC shipments, the packages of each
// following row with the same TRACK_NO that carries its own. Package numbers count on across rows.
void TUpload::writePackages()
{
    const long lead = d4recNo(m_ship);
    const std::string leadTrack = fetch(m_ship, "TRACK_NO");
    const bool spans = tfetch(m_ship, "CSE") || tfetch(m_ship, "CC");
    int number = 1;
    double shipmentId = dfetch(m_ship, "SHIPMENTID");
    for (;;) {
        // The seek and seek-next calls visit each package row keyed by shipmentId until the key
        // stops matching.
        for (int rc = d4seekDouble(m_package, shipmentId); rc == r4success;
             rc = d4seekNextDouble(m_package, shipmentId))
            writePackage(number++);
        if (!spans)
            break;
        // The next row of the combined shipment that carries packages of its own.
        bool found = false;
        // The search ends at the end of the table or at the first row with another TRACK_NO.
        while (d4skip(m_ship, 1) == r4success && fetch(m_ship, "TRACK_NO") == leadTrack) {
            // Void rows with an error code are skipped. Rows with US_DIRECT set or CARRIER above 1
            // are also passed over, so their packages are not written.
            if (tfetch(m_ship, "VOID") && !fetch(m_ship, "err_code").empty())
                continue;
            if (!tfetch(m_ship, "US_DIRECT") && lfetch(m_ship, "CARRIER") <= 1) {
                found = true;
                break;
            }
        }
        if (!found)
            break;
        shipmentId = dfetch(m_ship, "SHIPMENTID");
    }
    // The skip loop leaves m_ship past the lead row or at its end, so it is moved back to the row
    // it was on at entry.
    if (d4eof(m_ship) || d4recNo(m_ship) != lead) // back to the lead row
        d4go(m_ship, lead);
}

} // namespace zep
