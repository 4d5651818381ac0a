// The *CA address segments of a shipment: which types are written (01, 05, 06, 07, 08, 18,
// 37), where each takes its fields, the sold-to flag and the billing rules for 07 and 08.
#include "upload/Upload.h"

#include "data/Services.h"
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "msgfile/TMsg.h"
#include "upload/Segments.h"

namespace zep {
namespace {

constexpr const char *kVarious = "VARIOUS CONSIGNEES";
constexpr const char *kCombined = "-COMBINED SHIPMENT";

// What decides the bill-to and duty-payer records: who pays the freight (f) and the duties
// (t), the destination (d) and origin (s) countries, whether the bill-to party is in the
// destination country, and whether it is a return shipment.
struct BillingFacts {
    long f;
    long t;
    std::string d;
    std::string s;
    bool local;
    bool rs;
};

// BILL_FRT and BILL_DT are read with optIfetch and the countries with fetch. local is an exact
// string comparison of BT_COUNTRY with ST_COUNTRY, and rs holds only for a positive RS.
BillingFacts billingFacts(DataTable *ship)
{
    const std::string destination = fetch(ship, "ST_COUNTRY");
    return {optIfetch(ship, "BILL_FRT"), optIfetch(ship, "BILL_DT"), destination, fetch(ship, "SH_COUNTRY"),
            fetch(ship, "BT_COUNTRY") == destination, lfetch(ship, "RS") > 0};
}

} // namespace

void TUpload::writeAddress(const char *type, const Address &a)
{
    // An empty phone or fax stays empty, so telephone() is only called for a number that is
    // present, and it is formatted for the address's phoneCountry.
    const std::string fax = a.fax.empty() ? std::string() : m_references->telephone(a.fax, a.phoneCountry);
    const std::string phone = a.phone.empty() ? std::string() : m_references->telephone(a.phone, a.phoneCountry);
    // The fields go out in segment order. The postal code has its spaces removed, a present fax is
    // written as "1" followed by the fax padded by TMsg::textField to 15, and the country is
    // mapped through m_references->country unless keepCountry is set.
    segment(pld::kCA, {std::string("*CA"), std::string(type), a.contact, a.name, a.line1, a.line2, a.line3,
                       a.city, a.province, DeSpace(a.postal),
                       a.keepCountry ? a.country : m_references->country(a.country), phone,
                       fax.empty() ? std::string() : "1" + TMsg::textField(fax, 15), a.account,
                       a.taxId});
}

// The segments go out in this order: 01, 05, 06, 07, 08, 18, 37. Type 05 depends on m_soldTo as
// setSoldToFlag last left it.
void TUpload::writeAddresses()
{
    const std::string destination = fetch(m_ship, "ST_COUNTRY");
    const std::string origin = fetch(m_ship, "SH_COUNTRY");
    // The shipper as stored (type 01) is written only for a return shipment or a positive
    // TRANS_TYPE.
    if (lfetch(m_ship, "RS") > 0 || optIfetch(m_ship, "TRANS_TYPE") > 0)
        writeAddress("01", shipperAddress(false));
    // Sold-to and exporter records are written only when the destination and origin country codes
    // differ as stored.
    if (destination != origin) {
        if (m_soldTo)
            writeAddress("05", soldTo());
        writeAddress("06", shipperAddress(true));
    }
    if (writeBillTo())
        writeAddress("07", partyAddress("BT_", true));
    if (writeDutyPayer())
        writeAddress("08", partyAddress("DT_", true));
    // Type 18 (ship-to) is the one address record written for every shipment.
    writeAddress("18", shipTo());
    if (returnService() == 2)
        writeAddress("37", returnLabelShipper());
}

// Types 01 and 06 share the SH_ fields. Only the exporter (06) carries the account and tax ID and
// has its country mapped. Phone and fax are always formatted as Canadian, whatever SH_COUNTRY
// holds.
TUpload::Address TUpload::shipperAddress(bool exporter)
{
    Address a;
    a.contact = fetch(m_ship, "SH_CONTACT");
    a.name = fetch(m_ship, "SH_NAME");
    a.line1 = fetch(m_ship, "SH_ADDR1");
    a.line2 = fetch(m_ship, "SH_ADDR2");
    a.line3 = fetch(m_ship, "SH_ADDR3");
    a.city = fetch(m_ship, "SH_CITY");
    a.province = fetch(m_ship, "SH_PROV");
    a.postal = fetch(m_ship, "SH_POSTAL");
    a.country = fetch(m_ship, "SH_COUNTRY");
    a.keepCountry = !exporter; // type 01 writes the country as stored
    a.phone = fetch(m_ship, "SH_PHONE");
    a.fax = fetch(m_ship, "SH_FAX");
    a.phoneCountry = "CA";
    if (exporter) {
        a.account = fetch(m_ship, "SH_ACCTNO");
        a.taxId = fetch(m_ship, "SH_TAXID");
    }
    return a;
}

// A party of the shipment row by its field prefix: sold-to (SO_), ship-to (ST_), bill-to
// (BT_) or duty payer (DT_); telephone and fax for the party's own country.
TUpload::Address TUpload::partyAddress(const char *prefix, bool withAccount)
{
    const auto field = [&](const char *name) { return fetch(m_ship, std::string(prefix) + name); };
    Address a;
    a.contact = field("CONTACT");
    a.name = field("NAME");
    a.line1 = field("ADDR1");
    a.line2 = field("ADDR2");
    a.line3 = field("ADDR3");
    a.city = field("CITY");
    a.province = field("PROV");
    a.postal = field("POSTAL");
    a.country = field("COUNTRY");
    a.phone = field("PHONE");
    a.fax = field("FAX");
    a.phoneCountry = a.country;
    if (withAccount)
        a.account = std::string(prefix) == "DT_" ? optFetch(m_ship, "DT_ACCTNO") : field("ACCTNO");
    return a;
}

// The combined-shipment party of the shipper row; false when the shipment's shipper has no row.
bool TUpload::combinedParty(Address &a)
{
    // The seek moves m_shipper's current record. When it fails, `a` is returned untouched.
    if (d4seek(m_shipper, fetch(m_ship, "Shipper_id")) != r4success)
        return false;
    a = Address{};
    a.name = kVarious;
    a.line1 = fetch(m_shipper, "CSE_NAME") + kCombined;
    a.city = fetch(m_shipper, "CSE_CITY");
    a.province = fetch(m_shipper, "CSE_PROV");
    a.postal = fetch(m_shipper, "CSE_POSTAL");
    a.country = fetch(m_shipper, "CSE_CTRY");
    return true;
}

TUpload::Address TUpload::soldTo()
{
    Address a;
    // Only CSE uses the shipper row's combined party. CC, or CSE with no shipper row, falls back
    // to the SO_ party without phone, fax or tax ID.
    const bool combined = tfetch(m_ship, "CSE") || tfetch(m_ship, "CC");
    if (combined && tfetch(m_ship, "CSE") && combinedParty(a))
        return a;
    a = partyAddress("SO_", true);
    if (combined) {
        a.phone.clear();
        a.fax.clear();
        return a;
    }
    // When GCC is 1, the destination is US and the sold-to is Canadian, the city, province, postal
    // code and country are replaced by those of the port in PORT_CODE.
    if (optIfetch(m_ship, "GCC") == 1 && fetch(m_ship, "ST_COUNTRY") == "US" && fetch(m_ship, "SO_COUNTRY") == "CA") {
        Port port;
        m_references->port(optFetch(m_ship, "PORT_CODE"), port);
        a.city = port.longName;
        a.province = port.province;
        a.postal = port.postal;
        a.country = port.countryCode;
    }
    a.taxId = fetch(m_ship, "SO_TAXID");
    return a;
}

TUpload::Address TUpload::shipTo()
{
    Address a;
    // With CC set, the ship-to is the fixed carrier address; no contact, phone or account is set.
    if (tfetch(m_ship, "CC")) {
        a.name = CarrierAddress::kName;
        a.line1 = CarrierAddress::kStreet;
        a.city = CarrierAddress::kCity;
        a.province = CarrierAddress::kState;
        a.postal = CarrierAddress::kPostal;
        a.country = CarrierAddress::kCountry;
        return a;
    }
    const bool combined = tfetch(m_ship, "CSE");
    if (combined && combinedParty(a))
        return a;
    a = partyAddress("ST_", true);
    a.fax.clear();
    if (combined) {
        a.contact.clear();
        return a;
    }
    // A return shipment billed COL whose ship-to has no account takes BT_ACCTNO.
    if (lfetch(m_ship, "RS") > 0 && fetch(m_ship, "BILL_OPT") == "COL" && a.account.empty())
        a.account = fetch(m_ship, "BT_ACCTNO");
    a.taxId = fetch(m_ship, "ST_TAXID");
    return a;
}

TUpload::Address TUpload::returnLabelShipper()
{
    Address a;
    // The shipper row is used only with MultiShipper on and a row found for Shipper_id; otherwise
    // the settings' shipper is used. No fax is set in either case.
    if (m_settings.MultiShipper->value() && d4seek(m_shipper, fetch(m_ship, "Shipper_id")) == r4success) {
        a.contact = fetch(m_shipper, "SH_CONTACT");
        a.name = fetch(m_shipper, "SH_NAME");
        a.line1 = fetch(m_shipper, "SH_ADDR1");
        a.line2 = fetch(m_shipper, "SH_ADDR2");
        a.line3 = fetch(m_shipper, "SH_ADDR3");
        a.city = fetch(m_shipper, "SH_CITY");
        a.province = fetch(m_shipper, "SH_PROV");
        a.postal = fetch(m_shipper, "SH_POSTAL");
        a.country = optFetch(m_shipper, "SH_COUNTRY");
        a.phone = fetch(m_shipper, "SH_PHONE");
        a.account = fetch(m_shipper, "SH_ACCTNO");
        a.taxId = fetch(m_shipper, "SH_TAXID");
    } else {
        const TShipperInfo &info = m_settings.shipper();
        a.contact = info.contact;
        a.name = info.name;
        a.line1 = info.addr1;
        a.line2 = info.addr2;
        a.line3 = info.addr3;
        a.city = info.city;
        a.province = info.province;
        a.postal = info.postal;
        a.country = info.country;
        a.phone = info.phone;
        a.account = info.accountNo;
        a.taxId = info.taxId;
    }
    a.phoneCountry = a.country;
    return a;
}

// Later rules override earlier ones. Sold-to versus ship-to only counts for a non-Canadian,
// non-return shipment. CC or CSE then forces true, and any nonzero GCC finally decides: true for
// package type 9, false otherwise. For example, PKG_TYPE 9 with GCC 1 gives true even for a CA
// destination.
void TUpload::setSoldToFlag()
{
    m_soldTo = false;
    if (fetch(m_ship, "ST_COUNTRY") != "CA" && lfetch(m_ship, "RS") == 0) {
        static const char *const kCompared[] = {"NAME", "CONTACT", "ADDR1", "ADDR2", "ADDR3", "CITY", "PROV", "POSTAL"};
        bool allEqual = true;
        // When all eight SO_ fields and SO_ACCTNO are empty, there is no sold-to party, so the
        // flag stays false even though the fields differ from ST_.
        bool allEmpty = fetch(m_ship, "SO_ACCTNO").empty();
        for (const char *f : kCompared) {
            const std::string soldTo = fetch(m_ship, std::string("SO_") + f);
            allEqual = allEqual && soldTo == fetch(m_ship, std::string("ST_") + f);
            allEmpty = allEmpty && soldTo.empty();
        }
        // The countries are compared after mapping by m_references->country, not as stored.
        m_soldTo = !allEqual || m_references->country(fetch(m_ship, "SO_COUNTRY"))
                                    != m_references->country(fetch(m_ship, "ST_COUNTRY"));
        if (allEmpty)
            m_soldTo = false;
    }
    if (tfetch(m_ship, "CC") || tfetch(m_ship, "CSE"))
        m_soldTo = true;
    const long gcc = optIfetch(m_ship, "GCC");
    const long packageType = lfetch(m_ship, "PKG_TYPE");
    if (packageType != 9 && gcc != 0)
        m_soldTo = false;
    if (packageType == 9 && gcc != 0)
        m_soldTo = true;
}

// When both countries match or neither payer is set, 07 is written only for freight payer 3 or
// BILL_OPT "TPB". For example, s "CA", d "US", f 3, t 1 is considered and hits no exclusion, so it
// returns true.
bool TUpload::writeBillTo()
{
    const auto [f, t, d, s, local, rs] = billingFacts(m_ship);
    if (d == s || (f == 0 && t == 0))
        return f == 3 || fetch(m_ship, "BILL_OPT") == "TPB";
    const bool considered = f == 2 || f == 3 || (f == 1 && t == 3 && rs && local);
    if (!considered)
        return false;
    if (f == 2 && t == 2)
        return false;
    // For f 3 and t 3 with equal accounts, this and the matching test in writeDutyPayer (which
    // tests !local) mean exactly one of 07 and 08 is written: 08 when local, 07 when not.
    if (f == 3 && t == 3 && fetch(m_ship, "BT_ACCTNO") == optFetch(m_ship, "DT_ACCTNO") && local)
        return false;
    // In this return case writeDutyPayer does write 08, so the duty payer takes the place of the
    // bill-to.
    if (rs && f == 3 && t == 0 && local && m_references->sameCustomsUnion(s, d))
        return false;
    return true;
}

// Type 08 is never written when both countries match or neither payer is set. For example, f 2, t
// 1 across a border is considered and hits no exclusion, so it returns true.
bool TUpload::writeDutyPayer()
{
    const auto [f, t, d, s, local, rs] = billingFacts(m_ship);
    if (d == s || (f == 0 && t == 0))
        return false;
    const bool considered = t == 1 || t == 3 || (t == 0 && rs && local && m_references->sameCustomsUnion(s, d));
    if (!considered)
        return false;
    if (f == 1 && t == 1)
        return false;
    if (f == 3 && t == 3 && fetch(m_ship, "BT_ACCTNO") == optFetch(m_ship, "DT_ACCTNO") && !local)
        return false;
    if (f == 3 && t == 1 && rs && fetch(m_ship, "DT_COUNTRY") == d)
        return false;
    return true;
}

} // namespace zep
