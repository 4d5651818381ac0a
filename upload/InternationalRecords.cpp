// The customs segments of a shipment that crosses a border: the invoice texts (*NA 003-005),
// *IA, the consolidated-entry summary *JA, one *KA per commodity line, *LA and *MA.
#include "upload/Upload.h"

#include "data/Services.h"
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "upload/Segments.h"

#include <cstdio>

namespace zep {

void TUpload::writeInvoiceTexts()
{
    const std::string comments = fetch(m_ship, "INV_COMM");
    // Each invoice text is written only when non-empty; 005 carries an extra empty field.
    if (!comments.empty())
        segment(pld::kNAComments, {std::string("*NA"), std::string("003"), comments});
    const std::string declaration = fetch(m_ship, "DECL_STMT");
    if (!declaration.empty())
        segment(pld::kNADeclaration, {std::string("*NA"), std::string("004"), declaration});
    const std::string other = fetch(m_ship, "COMM_ENTS");
    if (!other.empty())
        segment(pld::kNAOther, {std::string("*NA"), std::string("005"), other, std::string()});
}

std::string TUpload::brokerCode()
{
    if (fetch(m_ship, "ST_COUNTRY") != "US")
        return {};
    char level[16];
    // A precision of 2 on an integer pads it to two digits, so an SRV_LVL of 3 becomes "03" for
    // the option lookup.
    std::snprintf(level, sizeof level, "%.2ld", static_cast<long>(zep::atoi(fetch(m_ship, "SRV_LVL"))));
    if (m_services->optionOf(level) != 5)
        return {};
    const std::string broker = fetch(m_ship, "CST_BROKER");
    // A code starting with "US" gives its next three characters, so "US123X" gives "123". The
    // prefix match ensures at least two characters, so the substr cannot throw.
    return broker.compare(0, 2, "US") == 0 ? broker.substr(2, 3) : CopyLeft(broker, 3);
}

void TUpload::writeCustoms()
{
    const std::string track = fetch(m_ship, "TRACK_NO");
    // CSE uses the shipment's own tracking number; any other shipment uses the first package's
    // tracking number in Base26.
    const std::string number = tfetch(m_ship, "CSE") ? track : Base26(firstPackageTrack());
    segment(pld::kIA, {std::string("*IA"), number, std::string("1"), fetch(m_ship, "CUSTOMS_D"),
                       optIfetch(m_ship, "GCC") != 0 ? track : std::string(), brokerCode(), std::string(),
                       std::string()});
}

void TUpload::writeConsolidatedEntry()
{
    const long current = d4recNo(m_ship);
    const std::string track = fetch(m_ship, "TRACK_NO");
    const std::string country = m_references->country(fetch(m_ship, "ST_COUNTRY"));
    // The port is left-padded with zeros to five characters, so "123" becomes "00123".
    const std::string port = lPad(optFetch(m_ship, "PORT_CODE"), 5, '0');
    // The name compares this row's ST_NAME and SO_NAME before the walk moves the record.
    const std::string name = fetch(m_ship, "ST_NAME") != fetch(m_ship, "SO_NAME") ? "MULTIPLE CONSIGNEES"
                                                                                  : fetch(m_ship, "ST_NAME");
    long rows = 0;
    long packages = 0;
    double weight = 0;
    // Every non-void shipment row with this TRACK_NO is summed, the current one included.
    for (int rc = d4seek(m_ship, track); rc == r4success; rc = d4seekNext(m_ship, track)) {
        if (tfetch(m_ship, "VOID"))
            continue;
        ++rows;
        packages += lfetch(m_ship, "PKG_COUNT");
        weight += dfetch(m_ship, "TOT_WGT");
    }
    // The walk moves m_ship's current record, which later segments still read, so the record is
    // restored here.
    d4go(m_ship, current);
    segment(pld::kJA, {std::string("*JA"), track, country, port, static_cast<double>(rows),
                       static_cast<double>(packages), std::string(m_metric ? "KGS" : "LBS"), weight, name});
}

void TUpload::writeCommodity(DataTable *line, int number)
{
    segment(pld::kKA, {std::string("*KA"), NumOnly(fetch(line, "HARM_CODE")), fetch(line, "PART_NUM"),
                       static_cast<double>(number), m_references->country(fetch(line, "CTRY_ORG")),
                       fetch(m_ship, "CURR_TYPE"), dfetch(line, "TOTAL_VAL"), dfetch(line, "UNIT_VALUE"),
                       dfetch(line, "NUM_UNITS"), fetch(line, "UNIT_MEAS"), std::string(), std::string(),
                       fetch(line, "PART_DESC1"), fetch(line, "PART_DESC2"), fetch(line, "PART_DESC3"),
                       std::string(), std::string(), std::string(), std::string(), 0.0, std::string(), 0.0,
                       std::string(), 0.0, 1.0, 0.0, std::string(" "), std::string(" "),
                       fetch(line, "COM_REMARK"), std::string()});
}

void TUpload::writeCommodities()
{
    int number = 1;
    // Grouped shipments take their lines from m_commodity by tracking number and write none when
    // that table is absent. Other shipments take invoice lines by SHIPMENTID. Lines are numbered
    // from 1 in read order.
    const bool grouped = tfetch(m_ship, "CSE") || tfetch(m_ship, "CC") || lfetch(m_ship, "PKG_TYPE") == 9;
    if (grouped) {
        const std::string track = fetch(m_ship, "track_no");
        if (m_commodity) {
            for (int rc = d4seek(m_commodity, track); rc == r4success; rc = d4seekNext(m_commodity, track))
                writeCommodity(m_commodity, number++);
        }
    } else {
        const double id = dfetch(m_ship, "SHIPMENTID");
        for (int rc = d4seekDouble(m_invoice, id); rc == r4success; rc = d4seekNextDouble(m_invoice, id))
            writeCommodity(m_invoice, number++);
    }
}

void TUpload::writeInvoice()
{
    const bool additional = m_settings.ShowAdditional->value();
    const Totals &t = m_totals;
    // The ship date is sent only when RS is not positive. With ShowAdditional, the total adds
    // freight and tax (invoice 100, freight 20, tax 5 gives 125) and their own fields are filled;
    // without it, the total equals the invoice and those fields are 0.
    segment(pld::kLA, {std::string("*LA"),
                       lfetch(m_ship, "RS") <= 0 ? fetch(m_ship, "SHIPDATE") : std::string(), t.invoice,
                       fetch(m_ship, "CURR_TYPE"), fetch(m_ship, "INVOICE_NO"), std::string(), t.invoice,
                       additional ? t.invoice + t.freight + t.tax : t.invoice, fetch(m_ship, "TERMS_SALE"),
                       std::string(), std::string(), additional ? t.freight : 0.0, 0.0, 0.0,
                       additional ? t.tax : 0.0, std::string(" ")});
    const std::string aes = optFetch(m_ship, "AES");
    // *MA is written only when the AES field is present and non-empty.
    if (!aes.empty())
        segment(pld::kMA, {std::string("*MA"), std::string(), std::string("Y"), aes, std::string(" "),
                           std::string("  "), std::string(" "), std::string("  ")});
}

} // namespace zep
