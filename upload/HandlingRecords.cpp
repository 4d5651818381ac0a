// The *QA segments: ISC types, the payer codes of an electronic return label, and per package
// its dangerous-goods lines with their summary or its dry-ice declaration.
#include "upload/Upload.h"

#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "platform/FileNames.h"
#include "upload/Segments.h"

#include <cstdio>

namespace zep {
namespace {

// At most this many dangerous-goods lines are written per package; later matching records are not
// read.
constexpr int kMaxDangerousLines = 3;

// The PLD number of an ISC type; "999" for a type that is never sent.
const char *iscNumber(const std::string &type)
{
    static const struct {
        const char *type;
        const char *number;
    } kNumbers[] = {{"AB", "036"}, {"DS", "037"}, {"PR", "033"}, {"PL", "035"},
                    {"SD", "032"}, {"SX", "038"}, {"TB", "034"}};
    for (const auto &n : kNumbers) {
        if (type == n.type)
            return n.number;
    }
    return "999";
}

// A payer of 2 gives "30", 3 gives "40", and any other value, 0 included, gives "10".
const char *payerCode(long payer)
{
    return payer == 2 ? "30" : payer == 3 ? "40" : "10";
}

} // namespace

void TUpload::writeIscTypes()
{
    const std::string path = joinPath(m_settings.dataDir(), "isctypes.dbf");
    // The table is opened once and kept. When the file is missing, nothing is written and the
    // check is repeated on the next call.
    if (!m_isc) {
        if (!pathExists(path))
            return;
        m_isc = mOpen(m_session, path, "");
    }
    std::string types = optFetch(m_ship, "ISC_TYPES");
    // Every pair of adjacent characters is tried in turn, which also allows separators.
    while (types.size() >= 2) {
        const std::string pair = UpperCase(types.substr(0, 2));
        const std::string number = iscNumber(pair);
        // The whole table is scanned for each known type, and one segment is written per row whose
        // CODE matches. A type not in the table writes nothing, and a duplicated row writes twice.
        for (int rc = d4top(m_isc); rc == r4success && number != "999"; rc = d4skip(m_isc, 1)) {
            if (fetch(m_isc, "CODE") == pair)
                segment(pld::kQAIsc, {std::string("*QA"), std::string("ISC"), number});
        }
        // For "AB,PR" the pairs are "AB", "B,", ",P" and "PR"; the two with the comma map to "999"
        // and skip the scan.
        types.erase(0, 1);
    }
}

void TUpload::writeReturnPayers()
{
    segment(pld::kQAPayers, {std::string("*QA"), std::string("WPW"),
                             std::string(payerCode(optIfetch(m_ship, "BILL_FRT"))),
                             std::string(payerCode(optIfetch(m_ship, "BILL_DT")))});
}

void TUpload::writeDryIce()
{
    double weight = optDfetch(m_package, "DRYICE_WGT");
    // DRYICE_UNT defaults to 1, which leaves the weight unchanged; 0 converts it, so 10 is written
    // as "4.5".
    if (optIfetch(m_package, "DRYICE_UNT", 1) == 0)
        weight *= 0.45; // pounds to kilograms
    char kilograms[32];
    std::snprintf(kilograms, sizeof kilograms, "%.1f", weight); // the locale's decimal separator
    const std::string none;
    segment(pld::kQALine, {std::string("*QA"), std::string("001"), std::string("IATA"), none,
                           std::string("9"), none, std::string("UN1845"), none, std::string("III"), none,
                           std::string(kilograms), std::string("KG"), std::string("904"),
                           std::string("PASSENGER AIRCRAFT"), none, std::string("DRY ICE"), none, none,
                           none, none});
}

void TUpload::writeDangerousGoods(int packageNumber)
{
    // A dry-ice package gets only the dry-ice line, with no dangerous-goods lines and no summary.
    if (optTfetch(m_package, "DRY_ICE")) {
        writeDryIce();
        return;
    }
    if (!m_dangerous)
        return;
    const double id = dfetch(m_ship, "SHIPMENTID");
    int written = 0;
    std::string firstRegulation;
    for (int rc = d4seekDouble(m_dangerous, id); rc == r4success && written < kMaxDangerousLines;
         rc = d4seekNextDouble(m_dangerous, id)) {
        // The seek finds every record of the shipment; records of other packages are skipped
        // without counting toward the limit.
        if (lfetch(m_dangerous, "PKG_NO") != packageNumber)
            continue;
        const auto f = [this](const char *field) { return fetch(m_dangerous, field); };
        if (written++ == 0)
            firstRegulation = f("REG_SET");
        segment(pld::kQALine, {std::string("*QA"), std::string("001"), f("REG_SET"), f("REP_QTY"),
                               f("HAZ_CL_NO"), f("SUB_RSK_CL"), f("HAZMAT_ID"), f("ADR_ITM_NO"),
                               f("PACK_GR_NO"), f("ADR_PK_LET"), f("HAZMAT_QTY"), f("HAZMAT_UNT"),
                               f("HAZMAT_P_I"), f("TRANS_MODE"), f("EMERG_PHON"), f("HAZMAT_NAM"),
                               f("TECH_NAME"), f("HAZMAT_DSC"), f("HAZMAT_P_T"), f("LABEL_REQ")});
    }
    if (written == 0)
        return;
    const long packing = optIfetch(m_package, "DG_P_TYPE");
    // Packing type 2 sets the first flag and 1 sets the second. The Q value is sent only when the
    // first line's regulation is IATA and the packing type is 2; otherwise 0.
    segment(pld::kQASummary,
            {std::string("*QA"), std::string("002"), std::string(packing == 2 ? "1" : "0"),
             std::string(packing == 1 ? "1" : "0"),
             (firstRegulation == "IATA" && packing == 2) ? optDfetch(m_package, "DG_QVALUE") : 0.0});
}

} // namespace zep
