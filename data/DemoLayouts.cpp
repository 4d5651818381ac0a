// The layouts of a shipping day's tables: every field the upload reads, with the widths of
// the host's tables.
#include "data/DemoDay.h"

namespace zep::demo {
namespace {

// Appends one party block: each of the twelve base fields gets the prefix before its name and
// keeps its type, width and decimals. A 15-character TAXID is added last only when withTaxId is
// set. Example: "SH_" with a tax id gives SH_ACCTNO through SH_FAX, then SH_TAXID, which is 13
// fields.
void addParty(std::vector<dbf::FieldSpec> &fields, const std::string &prefix, bool withTaxId)
{
    const dbf::FieldSpec party[] = {{"ACCTNO", 'C', 10, 0}, {"CONTACT", 'C', 35, 0}, {"NAME", 'C', 35, 0},
                                    {"ADDR1", 'C', 35, 0},  {"ADDR2", 'C', 35, 0},   {"ADDR3", 'C', 35, 0},
                                    {"CITY", 'C', 30, 0},   {"PROV", 'C', 5, 0},     {"POSTAL", 'C', 10, 0},
                                    {"COUNTRY", 'C', 2, 0}, {"PHONE", 'C', 15, 0},   {"FAX", 'C', 15, 0}};
    // The prefix is simply concatenated, so a three-character prefix on the longest base name,
    // COUNTRY, gives a ten-character name such as SH_COUNTRY.
    for (const dbf::FieldSpec &f : party)
        fields.push_back({prefix + f.name, f.type, f.length, f.decimals});
    if (withTaxId)
        fields.push_back({prefix + "TAXID", 'C', 15, 0});
}

// Holds the commodity-line columns shared by the invoice and commodity layouts, so both tables
// carry identical widths. UNIT_VALUE keeps six decimals, while TOTAL_VAL keeps two.
void addCommodity(std::vector<dbf::FieldSpec> &fields)
{
    fields.insert(fields.end(), {{"HARM_CODE", 'C', 20, 0},
                                 {"PART_NUM", 'C', 40, 0},
                                 {"CTRY_ORG", 'C', 2, 0},
                                 {"TOTAL_VAL", 'N', 14, 2},
                                 {"UNIT_VALUE", 'N', 16, 6},
                                 {"NUM_UNITS", 'N', 9, 0},
                                 {"UNIT_MEAS", 'C', 3, 0},
                                 {"PART_DESC1", 'C', 40, 0},
                                 {"PART_DESC2", 'C', 40, 0},
                                 {"PART_DESC3", 'C', 40, 0},
                                 {"COM_REMARK", 'C', 150, 0}});
}

} // namespace

// Columns come out in the order they are appended: the fixed shipment fields, then the party
// blocks, then the exception, notification and customs fields, and last the numbered WNS groups.
// Moving a push changes the table's column order.
std::vector<dbf::FieldSpec> ShipmentFields()
{
    std::vector<dbf::FieldSpec> f = {
        {"TRACK_NO", 'C', 35, 0},   {"SHIPMENTID", 'N', 10, 0}, {"MANI_NUM", 'C', 12, 0},   {"CLOSEDATE", 'C', 8, 0},
        {"SHIPDATE", 'C', 8, 0},    {"CARRIER", 'N', 2, 0},     {"RS", 'N', 2, 0},          {"VOID", 'L', 1, 0},
        {"ERR_CODE", 'C', 10, 0},   {"US_DIRECT", 'L', 1, 0},   {"CSE", 'L', 1, 0},         {"CC", 'L', 1, 0},
        {"PKG_TYPE", 'N', 2, 0},    {"PKG_COUNT", 'N', 5, 0},   {"TOT_WGT", 'N', 10, 1},    {"BILL_WGT", 'N', 10, 1},
        {"TOT_DIM", 'N', 10, 1},    {"DECL_VALUE", 'N', 12, 2}, {"INV_TOTAL", 'N', 12, 2},  {"CHARGE", 'N', 12, 2},
        {"ADD_CHARGE", 'N', 12, 2}, {"GST", 'N', 12, 2},        {"PST", 'N', 12, 2},        {"QST", 'N', 12, 2},
        {"HST", 'N', 12, 2},        {"SRV_LVL", 'C', 3, 0},     {"SAT_DELV", 'L', 1, 0},    {"BILL_OPT", 'C', 3, 0},
        {"BILL_FRT", 'N', 1, 0},    {"BILL_DT", 'N', 1, 0},     {"DOCUMENTS", 'L', 1, 0},   {"CURR_TYPE", 'C', 3, 0},
        {"SHIPPER_ID", 'C', 10, 0}, {"TRANS_TYPE", 'N', 1, 0},  {"X_COD_AMT", 'N', 12, 2},  {"EXCH_COLL", 'L', 1, 0},
        {"GCC", 'N', 1, 0},         {"PORT_CODE", 'C', 5, 0},
    };
    // SH_, ST_ and SO_ carry tax ids and BT_ and DT_ do not. With ST_CUSTID this makes 3×13 + 2×12
    // + 1 = 64 party columns, and ST_CUSTID sits right after the ST_ block.
    addParty(f, "SH_", true);
    addParty(f, "ST_", true);
    f.push_back({"ST_CUSTID", 'C', 10, 0});
    addParty(f, "SO_", true);
    addParty(f, "BT_", false);
    addParty(f, "DT_", false);
    f.insert(f.end(), {
        {"EXT_A_SCHG", 'L', 1, 0},  {"VRBL_CONF", 'L', 1, 0},   {"ADD_DOC", 'L', 1, 0},     {"X_COD_TRNO", 'C', 40, 0},
        {"EXC_AMOUNT", 'N', 12, 2}, {"EXC_CURR", 'C', 3, 0},    {"EXC_RPCT", 'N', 3, 0},    {"EXC_DESC", 'C', 60, 0},
        {"EXC_ADDC", 'C', 60, 0},   {"EXC_SMAIL", 'C', 60, 0},  {"EXC_RMAIL", 'C', 60, 0},  {"TRUCK_NO", 'C', 40, 0},
        {"REFERENCE0", 'C', 40, 0}, {"REFERENCE1", 'C', 40, 0}, {"EMAILASN3", 'C', 254, 0}, {"EMAILTEXT", 'C', 254, 0},
        {"INV_COMM", 'C', 80, 0},   {"DECL_STMT", 'C', 254, 0}, {"COMM_ENTS", 'C', 200, 0}, {"CUSTOMS_D", 'C', 60, 0},
        {"CST_BROKER", 'C', 10, 0}, {"INVOICE_NO", 'C', 40, 0}, {"TERMS_SALE", 'C', 3, 0},  {"DVS", 'L', 1, 0},
        {"LID", 'C', 12, 0},        {"E_INV", 'L', 1, 0},       {"RES_IND", 'L', 1, 0},     {"PRO_RESP", 'L', 1, 0},
        {"AES", 'C', 30, 0},        {"ISC_TYPES", 'C', 20, 0},  {"EMAILASN", 'C', 60, 0},   {"EMAILASN2", 'C', 60, 0},
        {"EMAILTEXT2", 'C', 254, 0}, {"WNSENABLE", 'L', 1, 0},  {"WNSFAIL", 'C', 60, 0},
    });
    // Each of the three groups yields five logical flags, such as WNSSHIP1…WNSSHIP5, WNSEXC1…5 and
    // WNSDEL1…5, for 15 fields. The const char* group plus std::string builds each name.
    for (const char *group : {"WNSSHIP", "WNSEXC", "WNSDEL"}) {
        for (int n = 1; n <= 5; ++n)
            f.push_back({group + std::to_string(n), 'L', 1, 0});
    }
    // Five 60-character WNSEMAIL columns follow the flags, numbered 1 to 5 like them.
    for (int n = 1; n <= 5; ++n)
        f.push_back({"WNSEMAIL" + std::to_string(n), 'C', 60, 0});
    // Five one-digit numeric WNSSUB columns close the shipment layout.
    for (int n = 1; n <= 5; ++n)
        f.push_back({"WNSSUB" + std::to_string(n), 'N', 1, 0});
    return f;
}

// Package rows point back to their shipment through SHIPMENTID and also carry their own TRACK_NO.
// Weights have one decimal and dimensions have two.
std::vector<dbf::FieldSpec> PackageFields()
{
    return {{"SHIPMENTID", 'N', 10, 0}, {"TRACK_NO", 'C', 35, 0}, {"WGT", 'N', 8, 1},
            {"DIM_WGT", 'N', 8, 1}, {"LENGTH", 'N', 8, 2}, {"WIDTH", 'N', 8, 2},
            {"HEIGHT", 'N', 8, 2}, {"OVER_SIZE", 'L', 1, 0}, {"ADD_HAND", 'L', 1, 0},
            {"DECL_VAL", 'N', 12, 2}, {"COD_AMT", 'N', 12, 2}, {"CASH_ONLY", 'L', 1, 0},
            {"SHIP_REF1", 'C', 40, 0}, {"SHIP_REF2", 'C', 40, 0}, {"REFERENCE1", 'C', 40, 0},
            {"REFERENCE2", 'C', 40, 0}, {"REFERENCE3", 'C', 40, 0}, {"REFERENCE4", 'C', 40, 0},
            {"DEL_CONF", 'N', 2, 0}, {"DRY_ICE", 'L', 1, 0}, {"DRYICE_WGT", 'N', 8, 1},
            {"DRYICE_UNT", 'N', 1, 0}, {"DG_P_TYPE", 'N', 1, 0}, {"DG_QVALUE", 'N', 5, 1}};
}

// Invoice lines are keyed by SHIPMENTID and LINE, and the commodity columns follow.
std::vector<dbf::FieldSpec> InvoiceFields()
{
    std::vector<dbf::FieldSpec> f = {{"SHIPMENTID", 'N', 10, 0}, {"LINE", 'N', 3, 0}};
    addCommodity(f);
    return f;
}

// Has the same columns as the invoice layout except the first key: rows are tied to a shipment by
// LEADTRACKNO, a 35-character tracking number, instead of the numeric SHIPMENTID.
std::vector<dbf::FieldSpec> CommodityFields()
{
    std::vector<dbf::FieldSpec> f = {{"LEADTRACKNO", 'C', 35, 0}, {"LINE", 'N', 3, 0}};
    addCommodity(f);
    return f;
}

// Dangerous-goods rows are keyed by SHIPMENTID and PKG_NO. Every hazard value, including
// quantities and class numbers, is stored as a character field, not a numeric one.
std::vector<dbf::FieldSpec> DangerousGoodsFields()
{
    return {{"SHIPMENTID", 'N', 10, 0}, {"PKG_NO", 'N', 3, 0}, {"REG_SET", 'C', 5, 0},
            {"REP_QTY", 'C', 2, 0}, {"HAZ_CL_NO", 'C', 7, 0}, {"SUB_RSK_CL", 'C', 7, 0},
            {"HAZMAT_ID", 'C', 6, 0}, {"ADR_ITM_NO", 'C', 10, 0}, {"PACK_GR_NO", 'C', 5, 0},
            {"ADR_PK_LET", 'C', 1, 0}, {"HAZMAT_QTY", 'C', 5, 0}, {"HAZMAT_UNT", 'C', 10, 0},
            {"HAZMAT_P_I", 'C', 4, 0}, {"TRANS_MODE", 'C', 30, 0}, {"EMERG_PHON", 'C', 25, 0},
            {"HAZMAT_NAM", 'C', 150, 0}, {"TECH_NAME", 'C', 200, 0}, {"HAZMAT_DSC", 'C', 254, 0},
            {"HAZMAT_P_T", 'C', 254, 0}, {"LABEL_REQ", 'C', 50, 0}};
}

} // namespace zep::demo
