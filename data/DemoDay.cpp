// The demo's shipping day. Every shipment is first drawn as plain rows (ShipmentRow,
// PackageRow, CommodityLine, HazardLine) from a random generator seeded by the seed and the
// date, then written through BulkTable. A day of M shipments holds, besides domestic
// shipments and shipments to the U.S. and abroad with their commodity lines, the rarer kinds
// the upload handles differently: a combined shipment and a consolidated clearance over
// several rows, returns, COD, dangerous goods, dry ice and a void shipment; from 20
// shipments on each of them is placed at least once.
#include "data/DemoDay.h"

#include "data/BulkTable.h"
#include "data/DemoData.h"
#include "data/DemoPools.h"
#include "data/FileUtil.h"
#include "data/TextUtil.h"
#include "platform/Cp1252.h"
#include "platform/FileNames.h"
#include "tracking/TrackWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zep::demo {
namespace {

using namespace pools;

// ---- randomness ----------------------------------------------------------------------------

// splitmix64: small, fast, and the same sequence on every platform (the standard
// distributions are not).
class Random {
public:
    // The generator's whole state is this one 64-bit word, so two generators built from the same
    // seed return the same sequence. DayWriter draws everything for a day from one instance, so
    // adding or removing a single draw anywhere shifts every value drawn after it.
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next()
    {
        // Each call first advances the state by a fixed step, then mixes a copy of it; the state
        // itself only ever moves by that step, wrapping modulo 2^64.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1.
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // Both ends are included: between(1, 2400) is low + below(2400), from 1 to 2400. When high
    // equals low, below(1) returns 0 without calling next(), so no draw is used.
    int between(int low, int high) { return low + below(high - low + 1); }
    // True for p of the 100 possible values of below(100): percent(0) is never true and
    // percent(100) always is, though both still use one draw.
    bool percent(int p) { return below(100) < p; }
    // A value from `low` to `high` with `decimals` decimals.
    double amount(double low, double high, int decimals)
    {
        // The range is cut into steps of 10^-decimals. For amount(0.5, 3, 1): scale 10, steps 25,
        // and the result is (5 + below(26)) / 10, one of 0.5, 0.6, ..., 3.0.
        const double scale = std::pow(10.0, decimals);
        const auto steps = static_cast<int>((high - low) * scale);
        return (std::round(low * scale) + below(steps + 1)) / scale;
    }
    // N comes from the array's type, so only real arrays can be passed, never pointers, and each
    // item is equally likely.
    template <typename T, size_t N>
    const T &pick(const T (&items)[N])
    {
        return items[below(static_cast<int>(N))];
    }

private:
    std::uint64_t m_state;
};

// The seed is mixed with the date's day count since the epoch, so the same seed and date always
// give the same day, while other dates with that seed draw different sequences.
std::uint64_t daySeed(std::uint64_t seed, std::chrono::year_month_day date)
{
    const auto days = static_cast<std::uint64_t>(std::chrono::sys_days(date).time_since_epoch().count());
    Random mix(seed ^ (days * 0xD1B54A32D192ED03ull));
    return mix.next();
}

// The legal form of a company by country.
const char *companySuffix(std::string_view country, Random &random)
{
    // Countries listed here get a fixed form and use no draw. Any other country, Canada included,
    // falls through to a random Canadian form below, so whether a draw is used depends on the
    // country.
    static constexpr struct {
        const char *country;
        const char *suffix;
    } kForms[] = {{"US", "INC"}, {"UK", "LTD"}, {"DE", "GMBH"}, {"FR", "SARL"}, {"NL", "BV"},
                  {"IT", "SRL"}, {"JP", "KK"},  {"AU", "PTY LTD"}, {"MX", "SA DE CV"}};
    for (const auto &f : kForms) {
        if (country == f.country)
            return f.suffix;
    }
    static constexpr const char *kCanadian[] = {"INC", "LTD", "LTÉE", "CO"};
    return random.pick(kCanadian);
}

// Sales taxes on a domestic charge by the destination's province: GST, PST, QST, HST.
struct Taxes {
    double gst = 0, pst = 0, qst = 0, hst = 0;
};
// PST is never set. For an amount of 100.00: "ON" gives HST 13.00; "NS", "NB", "NL" or "PE" give
// HST 15.00; "QC" gives GST 5.00 plus QST at 9.975% rounded to cents; any other province gives GST
// 5.00 only. Each tax is rounded to cents separately.
Taxes taxesFor(std::string_view province, double amount)
{
    const auto cents = [](double v) { return std::round(v * 100) / 100; };
    Taxes t;
    if (province == "ON")
        t.hst = cents(amount * 0.13);
    else if (province == "NS" || province == "NB" || province == "NL" || province == "PE")
        t.hst = cents(amount * 0.15);
    else if (province == "QC") {
        t.gst = cents(amount * 0.05);
        t.qst = cents(amount * 0.09975);
    } else
        t.gst = cents(amount * 0.05);
    return t;
}

// Converts the pools' UTF-8 text to CP1252, the single-byte code page the tables are written in.
// Callers convert before fit(), so field widths count one byte per character.
std::string cp(const char *utf8)
{
    return utf8ToCp1252(utf8);
}

// Cut to a field's width (names made of several parts may be longer).
std::string fit(std::string text, size_t width)
{
    // The cut is made before Trim, so the width bounds the text that Trim then receives. Text
    // already within the width is not cut.
    if (text.size() > width)
        text.resize(width);
    return Trim(text);
}

// "first.last@example.<domain>" from a person's name: its ASCII letters in lower case, the
// first blank as ".", anything else (accented letters among it) left out.
std::string emailOf(std::string_view name, std::string_view country)
{
    std::string local;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z')
            local += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            local += c;
        else if (c == ' ' && local.find('.') == std::string::npos)
            local += '.';
    }
    return local + "@example." + (country == "CA" ? "ca" : country == "UK" ? "co.uk" : "com");
}

// Each digit is its own draw, so digits(random, 7) uses seven draws. A count of zero or less gives
// an empty string.
std::string digits(Random &random, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += static_cast<char>('0' + random.below(10));
    return s;
}

// ---- the rows ------------------------------------------------------------------------------

struct Party {
    // The name and address block written for each of the prefixes SH_, ST_, SO_, BT_ and DT_.
    // Fields that are not set stay empty and are written as empty text.
    std::string account, contact, name, addr1, addr2, addr3, city, province, postal, country, phone, fax, taxId;
};

// One of the five notification slots written as WNSSHIP1 to WNSSUB5. An empty email with all flags
// false leaves the slot unused.
struct Subscription {
    bool ship = false, exception = false, delivery = false;
    std::string email;
    int subject = 0;
};

// One row of the shipment table. A combined or consolidated shipment yields several of these rows
// sharing one track but each with its own id.
struct ShipmentRow {
    std::string track;
    long id = 0;
    // carrier is 1 in the alternate host and 0 otherwise. rs is 0 for outgoing shipments, 4 for a
    // domestic return and 6 for a label return; any rs above 0 makes packages() number the extra
    // packages with service "90".
    int carrier = 0, rs = 0;
    bool isVoid = false, combined = false, consolidated = false;
    // packageType 1 is counted as a letter by store() and is charged at a fixed weight of 1. Types
    // 1 and 2 always have one package. Consolidated rows use type 9.
    int packageType = 0, packageCount = 0;
    double totalWeight = 0, billWeight = 0, dimWeight = 0, declared = 0, invoiceTotal = 0, charge = 0,
           addCharge = 0;
    Taxes taxes;
    std::string level;
    bool saturday = false;
    std::string billOption = "P/P";
    int billFreight = 0, billDuty = 0;
    bool documents = false;
    std::string currency = "CAD", port;
    Party sh, st, so, bt, dt;
    std::string customerId;
    bool extendedArea = false, verbalConfirmation = false, additionalDocuments = false;
    std::string truck, reference0, reference1;
    std::string returnNotices, emailText, invoiceComments, declaration, otherComments, customsDescription, broker,
        invoiceNo, terms;
    bool declaredValueService = false, paperlessInvoice = false, residential = false;
    std::string aes, iscTypes, labelNotice, returnNoticeFrom, returnNoticeText;
    bool notify = false;
    std::string notifyFailure;
    // Written as slots 1 to 5. notifications() fills at most the first two.
    Subscription subscriptions[5];
};

// One row of the package table, tied to its shipment row by shipmentId. reference[0..3] are
// written as REFERENCE1 to REFERENCE4.
struct PackageRow {
    long shipmentId = 0;
    std::string track;
    double weight = 0, dimWeight = 0, length = 0, width = 0, height = 0;
    bool oversize = false, additionalHandling = false;
    double declared = 0, cod = 0;
    bool cashOnly = false;
    std::string shipRef1, shipRef2, reference[4];
    int deliveryConfirmation = 0;
    bool dryIce = false;
    double dryIceWeight = 0;
    int dryIceUnit = 0, dangerousPacking = 0;
    double qValue = 0;
};

// goods points into the static kGoods pool, so the line stays valid as long as the pool does. The
// write functions dereference goods without checking it.
struct CommodityLine {
    const Goods *goods = nullptr;
    std::string partNumber;
    long units = 0;
    double unitValue = 0, total = 0;
};

// package defaults to 1; addExtra always gives its hazard to the shipment's first package.
struct HazardLine {
    long shipmentId = 0;
    int package = 1;
    const Hazard *hazard = nullptr;
    std::string quantity;
};

// Kind decides which routine builds the shipment. Extra is applied only by single(), so it takes
// effect only on Domestic, UnitedStates and Abroad.
enum class Kind { Domestic, UnitedStates, Abroad, Combined, Consolidated, DomesticReturn, LabelReturn };
enum class Extra { None, Void, DangerousGoods, DryIce, Cod };

// pickAt returns one Pick for each shipment index, and shipment() dispatches on it.
struct Pick {
    Kind kind;
    Extra extra;
};

// ---- writing rows --------------------------------------------------------------------------

void writeParty(BulkTable &t, const std::string &prefix, const Party &p, bool withTaxId)
{
    // Field names are the prefix joined to the suffix, e.g. "SH_" + "ACCTNO" gives "SH_ACCTNO".
    const auto field = [&prefix](const char *name) { return prefix + name; };
    t.text(field("ACCTNO"), p.account);
    t.text(field("CONTACT"), p.contact);
    t.text(field("NAME"), p.name);
    t.text(field("ADDR1"), p.addr1);
    t.text(field("ADDR2"), p.addr2);
    t.text(field("ADDR3"), p.addr3);
    t.text(field("CITY"), p.city);
    t.text(field("PROV"), p.province);
    t.text(field("POSTAL"), p.postal);
    t.text(field("COUNTRY"), p.country);
    t.text(field("PHONE"), p.phone);
    t.text(field("FAX"), p.fax);
    // writeShipment passes false for the BT_ and DT_ parties, so for those only the twelve other
    // fields are written.
    if (withTaxId)
        t.text(field("TAXID"), p.taxId);
}

void writeNotifications(BulkTable &t, const ShipmentRow &r)
{
    t.text("EMAILASN", r.labelNotice);
    t.text("EMAILASN2", r.returnNoticeFrom);
    t.text("EMAILASN3", r.returnNotices);
    t.text("EMAILTEXT", r.emailText);
    t.text("EMAILTEXT2", r.returnNoticeText);
    t.logical("WNSENABLE", r.notify);
    t.text("WNSFAIL", r.notifyFailure);
    // Slot n of the array is written under the suffix n + 1, e.g. subscriptions[0] goes to
    // WNSSHIP1, WNSEXC1, WNSDEL1, WNSEMAIL1 and WNSSUB1.
    for (int n = 0; n < 5; ++n) {
        const Subscription &s = r.subscriptions[n];
        const std::string slot = std::to_string(n + 1);
        t.logical("WNSSHIP" + slot, s.ship);
        t.logical("WNSEXC" + slot, s.exception);
        t.logical("WNSDEL" + slot, s.delivery);
        t.text("WNSEMAIL" + slot, s.email);
        t.number("WNSSUB" + slot, s.subject);
    }
}

void writeShipment(BulkTable &t, const ShipmentRow &r, const std::string &manifest, const std::string &day,
                   const std::string &shipperId)
{
    // Only begins the record. The caller must call append on the same table to write it, as
    // store() does for each table in turn.
    t.start();
    t.text("TRACK_NO", r.track);
    t.number("SHIPMENTID", static_cast<double>(r.id));
    t.text("MANI_NUM", manifest);
    t.text("CLOSEDATE", day);
    t.text("SHIPDATE", day);
    t.number("CARRIER", r.carrier);
    t.number("RS", r.rs);
    t.logical("VOID", r.isVoid);
    t.logical("CSE", r.combined);
    t.logical("CC", r.consolidated);
    t.number("PKG_TYPE", r.packageType);
    t.number("PKG_COUNT", r.packageCount);
    t.number("TOT_WGT", r.totalWeight);
    t.number("BILL_WGT", r.billWeight);
    t.number("TOT_DIM", r.dimWeight);
    t.number("DECL_VALUE", r.declared);
    t.number("INV_TOTAL", r.invoiceTotal);
    t.number("CHARGE", r.charge);
    t.number("ADD_CHARGE", r.addCharge);
    t.number("GST", r.taxes.gst);
    t.number("PST", r.taxes.pst);
    t.number("QST", r.taxes.qst);
    t.number("HST", r.taxes.hst);
    t.text("SRV_LVL", r.level);
    t.logical("SAT_DELV", r.saturday);
    t.text("BILL_OPT", r.billOption);
    t.number("BILL_FRT", r.billFreight);
    t.number("BILL_DT", r.billDuty);
    t.logical("DOCUMENTS", r.documents);
    t.text("CURR_TYPE", r.currency);
    t.text("SHIPPER_ID", shipperId);
    t.text("PORT_CODE", r.port);
    // The DT_ party is written from r.dt, which nothing in this file fills, so its fields go out
    // empty.
    writeParty(t, "SH_", r.sh, true);
    writeParty(t, "ST_", r.st, true);
    t.text("ST_CUSTID", r.customerId);
    writeParty(t, "SO_", r.so, true);
    writeParty(t, "BT_", r.bt, false);
    writeParty(t, "DT_", r.dt, false);
    t.logical("EXT_A_SCHG", r.extendedArea);
    t.logical("VRBL_CONF", r.verbalConfirmation);
    t.logical("ADD_DOC", r.additionalDocuments);
    t.text("TRUCK_NO", r.truck);
    t.text("REFERENCE0", r.reference0);
    t.text("REFERENCE1", r.reference1);
    t.text("INV_COMM", r.invoiceComments);
    t.text("DECL_STMT", r.declaration);
    t.text("COMM_ENTS", r.otherComments);
    t.text("CUSTOMS_D", r.customsDescription);
    t.text("CST_BROKER", r.broker);
    t.text("INVOICE_NO", r.invoiceNo);
    t.text("TERMS_SALE", r.terms);
    t.logical("DVS", r.declaredValueService);
    t.logical("E_INV", r.paperlessInvoice);
    t.logical("RES_IND", r.residential);
    t.text("AES", r.aes);
    t.text("ISC_TYPES", r.iscTypes);
    writeNotifications(t, r);
}

void writePackage(BulkTable &t, const PackageRow &p)
{
    t.start();
    t.number("SHIPMENTID", static_cast<double>(p.shipmentId));
    t.text("TRACK_NO", p.track);
    t.number("WGT", p.weight);
    t.number("DIM_WGT", p.dimWeight);
    t.number("LENGTH", p.length);
    t.number("WIDTH", p.width);
    t.number("HEIGHT", p.height);
    t.logical("OVER_SIZE", p.oversize);
    t.logical("ADD_HAND", p.additionalHandling);
    t.number("DECL_VAL", p.declared);
    t.number("COD_AMT", p.cod);
    t.logical("CASH_ONLY", p.cashOnly);
    t.text("SHIP_REF1", p.shipRef1);
    t.text("SHIP_REF2", p.shipRef2);
    for (int n = 0; n < 4; ++n)
        t.text("REFERENCE" + std::to_string(n + 1), p.reference[n]);
    t.number("DEL_CONF", p.deliveryConfirmation);
    t.logical("DRY_ICE", p.dryIce);
    t.number("DRYICE_WGT", p.dryIceWeight);
    t.number("DRYICE_UNT", p.dryIceUnit);
    t.number("DG_P_TYPE", p.dangerousPacking);
    t.number("DG_QVALUE", p.qValue);
}

// Unlike the other writers, this one does not call start(). Its callers start the record and first
// write their own key: SHIPMENTID for the invoice table, LEADTRACKNO for the combined-lines table.
void writeCommodity(BulkTable &t, const CommodityLine &c, int number)
{
    t.number("LINE", number);
    t.text("HARM_CODE", c.goods->harmCode);
    t.text("PART_NUM", c.partNumber);
    t.text("CTRY_ORG", c.goods->origin);
    t.number("TOTAL_VAL", c.total);
    t.number("UNIT_VALUE", c.unitValue);
    t.number("NUM_UNITS", static_cast<double>(c.units));
    t.text("UNIT_MEAS", c.goods->unit);
    t.text("PART_DESC1", c.goods->description);
}

void writeHazard(BulkTable &t, const HazardLine &h, const std::string &emergencyPhone)
{
    // h.hazard must point into kHazards. The line is written with a fixed one-box description
    // built from its quantity.
    const Hazard &z = *h.hazard;
    t.start();
    t.number("SHIPMENTID", static_cast<double>(h.shipmentId));
    t.number("PKG_NO", h.package);
    t.text("REG_SET", z.regulation);
    t.text("HAZ_CL_NO", z.hazardClass);
    t.text("HAZMAT_ID", z.id);
    t.text("PACK_GR_NO", z.packingGroup);
    t.text("HAZMAT_QTY", h.quantity);
    t.text("HAZMAT_UNT", z.quantityUnit);
    t.text("HAZMAT_P_I", z.instruction);
    t.text("TRANS_MODE", z.mode);
    t.text("EMERG_PHON", emergencyPhone);
    t.text("HAZMAT_NAM", z.name);
    t.text("TECH_NAME", z.technicalName);
    // For a quantity "3" this gives "1 FIBREBOARD BOX X 3 " followed by the hazard's quantity
    // unit.
    t.text("HAZMAT_DSC", "1 FIBREBOARD BOX X " + h.quantity + " " + z.quantityUnit);
    t.text("HAZMAT_P_T", "FIBREBOARD BOX");
    t.text("LABEL_REQ", z.label);
}

// ---- the day -------------------------------------------------------------------------------

class DayWriter {
public:
    // The plan is held by reference, so it must outlive the writer. The serial starts at the
    // shipper's trackNum but never below 1. m_random is declared before m_serial, so it is seeded
    // first, as this list also reads.
    explicit DayWriter(const DayPlan &plan)
        : m_plan(plan), m_random(daySeed(plan.seed, plan.date)), m_serial(std::max(1L, plan.shipper.trackNum)),
          m_day(DateText(plan.date))
    {
    }

    bool write(const std::string &dataDir, DayTotals &totals, std::string &error);

private:
    bool open(const std::string &dataDir);
    bool close();
    Pick pickAt(int index);
    void shipment(const Pick &pick);

    // Shipment kinds.
    void single(Kind kind, Extra extra);
    void spanning(bool consolidated);
    void domesticReturn();
    void labelReturn();

    // Parts of a shipment.
    ShipmentRow baseRow();
    Party person(const Place &place);
    Party company(const Place &place);
    Party consignee(const Place &place, bool residential);
    Party ourReturnsDesk() const;
    std::string street(const Place &place);
    std::string phone(const Place &place);
    std::string nextTrack(const std::string &service);
    std::vector<PackageRow> packages(ShipmentRow &row, int count, const std::string &firstTrack);
    void charge(ShipmentRow &row, const Level &level, double factor);
    std::vector<CommodityLine> commodities(int count);
    void customs(ShipmentRow &row, const std::vector<CommodityLine> &lines);
    void references(ShipmentRow &row, std::vector<PackageRow> &packages);
    void notifications(ShipmentRow &row);
    void addExtra(Extra extra, ShipmentRow &row, std::vector<PackageRow> &packages);

    // Output.
    void store(const ShipmentRow &row, const std::vector<PackageRow> &packages);
    void storeInvoice(long shipmentId, const std::vector<CommodityLine> &lines);
    void storeCombinedLines(const std::string &track, const std::vector<CommodityLine> &lines);
    void storeHazards(const std::vector<HazardLine> &hazards);

    // Read throughout the day: seed, date, shipment count, shipper, manifest, the alternate-host
    // flag and the flag for today's tables.
    const DayPlan &m_plan;
    Random m_random;
    // The next serial to put in a tracking number. It wraps from 9999999 back to 1, and its final
    // value is reported as nextSerial.
    long m_serial;
    // Row ids start at 1 and rise by one for every row, so a shipment spread over several rows
    // uses several ids.
    long m_nextId = 1;
    std::string m_day;
    std::string m_error;
    // Paths of the tables open() created, in order; write() deletes them all if the day fails.
    std::vector<std::string> m_created;
    DayTotals m_totals;
    // The five tables of the day's directory, then the two day tables in the data directory, which
    // open() creates only when m_plan.today is set.
    BulkTable m_ship, m_package, m_invoice, m_dangerous, m_commodity, m_todayShip, m_todayPackage;
};

// Order of work: open every table, build shipments until one fails, then always close. Shipments
// stop at the first error, because every table write records its failure in m_error.
bool DayWriter::write(const std::string &dataDir, DayTotals &totals, std::string &error)
{
    if (open(dataDir)) {
        for (int i = 0; i < m_plan.shipments && m_error.empty(); ++i)
            shipment(pickAt(i));
    }
    // close() runs even when open() failed partway, so tables that were already created are closed
    // before they are deleted.
    const bool closed = close();
    if (!m_error.empty() || !closed) {
        // No half-made day stays behind to block the next attempt.
        for (const std::string &path : m_created)
            removeFile(path);
        error = m_error;
        return false;
    }
    // The serial after the last one used, so the shipper's TRACK_NUM can move past every number
    // written. On failure, totals is left unchanged.
    m_totals.nextSerial = m_serial;
    totals = m_totals;
    return true;
}

bool DayWriter::open(const std::string &dataDir)
{
    // The directory comes from GetTransDir for the plan's date and is created if needed. The table
    // names below combine a letter with yymmdd of the date.
    const std::string dir = GetTransDir(dataDir, m_plan.date);
    if (!MakeDir(dir)) {
        m_error = "cannot create " + dir;
        return false;
    }
    const std::string stem = yymmdd(m_plan.date) + ".DBF";
    std::vector<dbf::FieldSpec> todayPackages = PackageFields();
    // Only the day copy of the package table has the METRIC field; store() writes it as false on
    // every package row.
    todayPackages.push_back({"METRIC", 'L', 1, 0});
    const struct {
        BulkTable &table;
        std::string path;
        std::vector<dbf::FieldSpec> fields;
        bool wanted;
    } tables[] = {
        {m_ship, joinPath(dir, "S" + stem), ShipmentFields(), true},
        {m_package, joinPath(dir, "P" + stem), PackageFields(), true},
        {m_invoice, joinPath(dir, "I" + stem), InvoiceFields(), true},
        {m_dangerous, joinPath(dir, "D" + stem), DangerousGoodsFields(), true},
        {m_commodity, joinPath(dir, "M" + stem), CommodityFields(), true},
        {m_todayShip, joinPath(dataDir, "SHIPNDAY.DBF"), ShipmentFields(), m_plan.today},
        {m_todayPackage, joinPath(dataDir, "PACKNDAY.DBF"), todayPackages, m_plan.today},
    };
    // Tables are created in the listed order, and the first failure returns false with the error
    // that create() left in m_error. Tables after it are not created.
    for (const auto &t : tables) {
        if (!t.wanted)
            continue;
        const std::string path = resolvePath(t.path);
        if (!t.table.create(path, t.fields, m_error))
            return false;
        // Only created tables are recorded, so cleanup never deletes a file that this run did not
        // make.
        m_created.push_back(path);
    }
    return true;
}

bool DayWriter::close()
{
    bool ok = true;
    // Every table is closed even after one fails, so none is left open. Only the first error is
    // kept, and only if no earlier error was recorded.
    for (BulkTable *t : {&m_ship, &m_package, &m_invoice, &m_dangerous, &m_commodity, &m_todayShip, &m_todayPackage}) {
        std::string error;
        if (!t->close(error)) {
            ok = false;
            if (m_error.empty())
                m_error = error;
        }
    }
    return ok;
}

// The kind of the shipment at `index`: from 20 shipments on, each rare kind is placed once at
// a spread position; every other shipment is drawn by weight.
Pick DayWriter::pickAt(int index)
{
    // The eight rare cases placed on a standard-host day of 20 or more shipments. DryIce is put on
    // a U.S. shipment here, while the random draw below can also give it to a domestic one.
    static constexpr Pick kStandardRare[] = {
        {Kind::Combined, Extra::None},       {Kind::DomesticReturn, Extra::None}, {Kind::Domestic, Extra::Cod},
        {Kind::Consolidated, Extra::None},   {Kind::Domestic, Extra::DangerousGoods},
        {Kind::LabelReturn, Extra::None},    {Kind::UnitedStates, Extra::DryIce}, {Kind::Domestic, Extra::Void},
    };
    static constexpr Pick kAlternateRare[] = {
        {Kind::Combined, Extra::None},     {Kind::Domestic, Extra::Cod},    {Kind::Consolidated, Extra::None},
        {Kind::Domestic, Extra::DangerousGoods}, {Kind::UnitedStates, Extra::DryIce}, {Kind::Domestic, Extra::Void},
    };
    // The alternate host's list leaves out both kinds of return, matching the shorter draw below.
    const Pick *rare = m_plan.alternateHost ? kAlternateRare : kStandardRare;
    const int rareCount = static_cast<int>(m_plan.alternateHost ? std::size(kAlternateRare) : std::size(kStandardRare));
    const int m = m_plan.shipments;
    if (m >= 20) {
        // With 40 shipments and 8 rare cases, spacing is 5 and indices 2, 7, ..., 37 get rare[0]
        // to rare[7]. With 20 shipments, spacing is 2 and indices 1, 3, ..., 15 get them. The
        // alternate host's 6 cases over 40 shipments give spacing 6 and indices 3, 9, ..., 33. A
        // placed index returns without any draw.
        const int spacing = m / rareCount;
        if (index % spacing == spacing / 2 && index / spacing < rareCount)
            return rare[index / spacing];
    }
    // Weights out of 100; the alternate host makes no returns.
    const int draw = m_random.below(m_plan.alternateHost ? 92 : 100);
    Kind kind = draw < 57 ? Kind::Domestic
              : draw < 80 ? Kind::UnitedStates
              : draw < 90 ? Kind::Abroad
              : draw < 91 ? Kind::Combined
              : draw < 92 ? Kind::Consolidated
              : draw < 97 ? Kind::DomesticReturn
                          : Kind::LabelReturn;
    Extra extra = Extra::None;
    // The roll is always drawn, even for kinds that take no extra, so every drawn shipment uses
    // the same two draws here. Void 2%, COD 6%, dangerous goods 2%, dry ice 2%.
    const int roll = m_random.below(100);
    if (kind == Kind::Domestic || kind == Kind::UnitedStates)
        extra = roll < 2 ? Extra::Void : roll < 8 ? Extra::Cod : roll < 10 ? Extra::DangerousGoods
              : roll < 12 ? Extra::DryIce : Extra::None;
    return {kind, extra};
}

void DayWriter::shipment(const Pick &pick)
{
    // Counts one per shipment, whereas store() counts rows; a combined or consolidated shipment
    // adds one shipment but two to four rows.
    ++m_totals.shipments;
    switch (pick.kind) {
    case Kind::Combined: spanning(false); break;
    case Kind::Consolidated: spanning(true); break;
    case Kind::DomesticReturn: domesticReturn(); break;
    case Kind::LabelReturn: labelReturn(); break;
    default: single(pick.kind, pick.extra); break;
    }
}

// ---- parties -------------------------------------------------------------------------------

std::string DayWriter::street(const Place &place)
{
    // A house number from 1 to 2400, followed by the place's street converted to CP1252.
    return std::to_string(m_random.between(1, 2400)) + " " + cp(place.street);
}

std::string DayWriter::phone(const Place &place)
{
    const std::string country = place.country;
    // Canadian and U.S. numbers get the place's prefix plus " 555-0" and three digits; any other
    // country gets " 5550 " and three digits.
    if (country == "CA" || country == "US")
        return std::string(place.phone) + " 555-0" + digits(m_random, 3);
    return std::string(place.phone) + " 5550 " + digits(m_random, 3);
}

Party DayWriter::person(const Place &place)
{
    Party p;
    // Contact and name are the same person's name, cut to 35. The account, second and third
    // address lines, fax and tax id stay empty.
    p.contact = fit(cp(m_random.pick(kFirstNames)) + " " + cp(m_random.pick(kLastNames)), 35);
    p.name = p.contact;
    p.addr1 = street(place);
    p.city = cp(place.city);
    p.province = place.province;
    p.postal = place.postal;
    p.country = place.country;
    p.phone = phone(place);
    return p;
}

Party DayWriter::company(const Place &place)
{
    Party p = person(place);
    // Starts from a person, so the contact is a person's name while the name becomes a trade name
    // with the country's legal form, cut to 35. Suite or unit 30%, fax 40%.
    p.name = fit(cp(m_random.pick(kTradeNames)) + " " + cp(m_random.pick(kTrades)) + " "
                     + cp(companySuffix(place.country, m_random)),
                 35);
    if (m_random.percent(30))
        p.addr2 = m_random.percent(50) ? "SUITE " + std::to_string(m_random.between(100, 1900))
                                       : "UNIT " + std::to_string(m_random.between(1, 40));
    if (m_random.percent(40))
        p.fax = phone(place);
    return p;
}

Party DayWriter::consignee(const Place &place, bool residential)
{
    return residential ? person(place) : company(place);
}

// Returns come back to the shipper's own address, to its returns desk.
Party DayWriter::ourReturnsDesk() const
{
    // Built only from the shipper record, with no draws. The fax and the extra address line are
    // left empty.
    const TShipperInfo &s = m_plan.shipper;
    Party p;
    p.account = s.accountNo;
    p.contact = "RETURNS DESK";
    p.name = s.name;
    p.addr1 = s.addr1;
    p.addr2 = s.addr2;
    p.city = s.city;
    p.province = s.province;
    p.postal = s.postal;
    p.country = s.country;
    p.phone = s.phone;
    return p;
}

// ---- shipment parts ------------------------------------------------------------------------

std::string DayWriter::nextTrack(const std::string &service)
{
    // The service code goes into the number, so the caller chooses it, e.g. "90" for the extra
    // packages of a return.
    const std::string track = TrackingNumber(m_plan.shipper.accountNo, service, m_serial);
    // Keeps the serial within the seven digits that TrackingNumber writes and skips 0: after
    // 9999999 comes 1.
    m_serial = m_serial >= 9999999 ? 1 : m_serial + 1;
    return track;
}

ShipmentRow DayWriter::baseRow()
{
    const TShipperInfo &s = m_plan.shipper;
    ShipmentRow r;
    // Every row gets a new id, including each row of a combined or consolidated shipment.
    r.id = m_nextId++;
    r.carrier = m_plan.alternateHost ? 1 : 0;
    r.sh = Party{s.accountNo, s.contact, s.name, s.addr1, s.addr2, s.addr3, s.city, s.province,
                 s.postal, s.country, s.phone, s.fax, s.taxId};
    // In the alternate host every row gets a truck number and a "PRO" reference0. references()
    // does not overwrite reference0 in that host.
    if (m_plan.alternateHost) {
        r.truck = "BOL" + digits(m_random, 7);
        r.reference0 = "PRO " + digits(m_random, 6);
    }
    return r;
}

// The packages of a row; the first carries `firstTrack` (a new number when empty), the others
// numbers of the row's service (90 for returns). Weights, dimensional weights and the billed
// weight go into the row.
std::vector<PackageRow> DayWriter::packages(ShipmentRow &row, int count, const std::string &firstTrack)
{
    // Preconditions: row.level, row.rs and row.packageType are already set, and the row's weight
    // totals start at zero, since each package adds to them.
    std::vector<PackageRow> list;
    for (int n = 0; n < count; ++n) {
        PackageRow p;
        p.shipmentId = row.id;
        // The first package uses firstTrack when one is given. Every other package gets a new
        // number for service "90" on returns and for row.level otherwise.
        p.track = (n == 0 && !firstTrack.empty()) ? firstTrack : nextTrack(row.rs > 0 ? "90" : row.level);
        // Type 1 always weighs 0.5 and type 2 from 0.5 to 3.0; neither has dimensions, so their
        // dimensional weight is 0.
        if (row.packageType == 1) {
            p.weight = 0.5;
        } else if (row.packageType == 2) {
            p.weight = m_random.amount(0.5, 3, 1);
        } else {
            p.weight = m_random.amount(0.5, 60, 1);
            p.length = m_random.between(6, 36);
            p.width = m_random.between(4, 24);
            p.height = m_random.between(2, 20);
            // Rounded to one decimal. Example: 20 x 10 x 10 = 2000, divided by 139 is 14.388...,
            // which gives 14.4.
            p.dimWeight = std::round(p.length * p.width * p.height / 139.0 * 10) / 10;
            // Oversize needs a length of at least 34 and a weight over 30. Additional handling
            // applies only to packages that are not oversize and weigh over 50, so no package gets
            // both.
            p.oversize = p.length >= 34 && p.weight > 30;
            p.additionalHandling = !p.oversize && p.weight > 50;
        }
        row.totalWeight += p.weight;
        row.dimWeight += p.dimWeight;
        // Each package bills the larger of its weight and its dimensional weight, each rounded up:
        // weight 12.3 with dimensional weight 14.4 bills max(13, 15) = 15.
        row.billWeight += std::max(std::ceil(p.weight), std::ceil(p.dimWeight));
        list.push_back(std::move(p));
    }
    row.packageCount = count;
    return list;
}

void DayWriter::charge(ShipmentRow &row, const Level &level, double factor)
{
    // Letters are charged at a weight of 1 whatever their weight. Example: base 10, perPound 0.5,
    // billed weight 15 and factor 1.5 give (10 + 7.5) x 1.5 = 26.25.
    const double weight = row.packageType == 1 ? 1 : row.billWeight;
    row.charge = std::round((level.base + level.perPound * weight) * factor * 100) / 100;
    // Continuing the example: 12% of 26.25 is 3.15. A residential row then adds 4.50 and a
    // Saturday row 15.00, for up to 22.65. Must run after packages(), residential and saturday are
    // set.
    double extras = std::round(row.charge * 0.12 * 100) / 100; // fuel surcharge
    if (row.residential)
        extras += 4.50;
    if (row.saturday)
        extras += 15.00;
    row.addCharge = extras;
}

std::vector<CommodityLine> DayWriter::commodities(int count)
{
    std::vector<CommodityLine> lines;
    for (int n = 0; n < count; ++n) {
        CommodityLine c;
        // Each line uses four draws: goods, part suffix, units from 1 to 12, and unit value within
        // the goods' range with two decimals.
        c.goods = &m_random.pick(kGoods);
        c.partNumber = std::string(c.goods->part) + "-" + digits(m_random, 4);
        c.units = m_random.between(1, 12);
        c.unitValue = m_random.amount(c.goods->lowValue, c.goods->highValue, 2);
        // Example: 4 units at 12.35 give 49.40.
        c.total = std::round(c.unitValue * static_cast<double>(c.units) * 100) / 100;
        lines.push_back(c);
    }
    return lines;
}

// The invoice fields of goods crossing a border.
void DayWriter::customs(ShipmentRow &row, const std::vector<CommodityLine> &lines)
{
    double total = 0;
    for (const CommodityLine &c : lines)
        total += c.total;
    // The sum of the lines' totals rounded to cents. With no lines the total is 0 and the
    // description falls back to "DOCUMENTS".
    row.invoiceTotal = std::round(total * 100) / 100;
    row.customsDescription = lines.empty() ? std::string("DOCUMENTS") : std::string(lines.front().goods->description);
    row.invoiceNo = "INV-" + digits(m_random, 6);
    static constexpr const char *kTerms[] = {"FOB", "EXW", "DDP", "CFR"};
    row.terms = m_random.pick(kTerms);
    if (m_random.percent(30))
        row.declaration = "I HEREBY CERTIFY THAT THE INFORMATION ON THIS INVOICE IS TRUE AND CORRECT.";
    if (m_random.percent(10))
        row.invoiceComments = "PLEASE HANDLE WITH CARE";
}

void DayWriter::references(ShipmentRow &row, std::vector<PackageRow> &packages)
{
    // In the alternate host reference0 already holds the PRO number, and the short-circuit also
    // skips that draw. Each package then gets its own three draws.
    if (!m_plan.alternateHost && m_random.percent(60))
        row.reference0 = "PO " + digits(m_random, 5);
    if (m_random.percent(30))
        row.reference1 = "ORDER " + digits(m_random, 4);
    for (PackageRow &p : packages) {
        if (m_random.percent(40))
            p.shipRef1 = "INVOICE " + digits(m_random, 5);
        if (m_random.percent(15))
            p.shipRef2 = "DEPT " + digits(m_random, 2);
        if (m_random.percent(10))
            p.reference[0] = "BIN " + digits(m_random, 3);
    }
}

void DayWriter::notifications(ShipmentRow &row)
{
    // 70% of rows return here with only one draw used and no notification fields set.
    if (!m_random.percent(30))
        return;
    row.notify = true;
    // Failure notices go to the shipper's contact, while the first slot goes to the consignee's
    // contact, with the consignee's country deciding the domain.
    row.notifyFailure = emailOf(m_plan.shipper.contact, "CA");
    Subscription &first = row.subscriptions[0];
    first.email = emailOf(row.st.contact, row.st.country);
    first.ship = true;
    first.delivery = true;
    first.exception = m_random.percent(50);
    first.subject = m_random.between(0, 2);
    row.emailText = "YOUR ORDER IS ON ITS WAY. THANK YOU FOR SHOPPING WITH US.";
    if (m_random.percent(25)) {
        Subscription &second = row.subscriptions[1];
        second.email = emailOf(m_plan.shipper.contact, "CA");
        second.exception = true;
        second.delivery = true;
    }
}

// COD, dangerous goods, dry ice or a void shipment, on a shipment drawn for it.
void DayWriter::addExtra(Extra extra, ShipmentRow &row, std::vector<PackageRow> &packages)
{
    // Surcharges are added to addCharge after charge() and, for domestic rows, after taxesFor has
    // run, so taxes do not include them.
    switch (extra) {
    case Extra::Void:
        row.isVoid = true;
        break;
    case Extra::Cod:
        for (PackageRow &p : packages) {
            p.cod = m_random.amount(25, 500, 2);
            p.cashOnly = m_random.percent(20);
        }
        // COD puts an amount from 25 to 500 on every package but charges 12.00 once per shipment.
        row.addCharge += 12.00;
        break;
    case Extra::DryIce: {
        // Dry ice and dangerous goods go on the first package only; every caller passes at least
        // one package.
        PackageRow &p = packages.front();
        p.dryIce = true;
        p.dryIceUnit = m_random.below(2);
        p.dryIceWeight = m_random.amount(1, 5, 1);
        row.addCharge += 10.00;
        break;
    }
    case Extra::DangerousGoods: {
        const Hazard &hazard = m_random.pick(kHazards);
        packages.front().dangerousPacking = m_random.between(1, 2);
        // A Q value is set only for an IATA hazard whose first package has dangerous packing type
        // 2.
        if (std::string(hazard.regulation) == "IATA" && packages.front().dangerousPacking == 2)
            packages.front().qValue = m_random.amount(0.1, 1, 1);
        // The hazard line is written at once to the dangerous-goods table under row.id, before
        // store() writes the shipment row itself.
        storeHazards({{row.id, 1, &hazard, std::to_string(m_random.between(1, 5))}});
        row.addCharge += 40.00;
        break;
    }
    case Extra::None:
        break;
    }
}

// ---- the kinds -----------------------------------------------------------------------------

// A domestic shipment, or one to the U.S. or abroad.
void DayWriter::single(Kind kind, Extra extra)
{
    // Order matters: level and package type before packages(), packages before charge(), charge
    // before taxes and before addExtra, and everything before store().
    ShipmentRow row = baseRow();
    const Place *place = nullptr;
    const Level *level = nullptr;
    double factor = 1;
    if (kind == Kind::Domestic) {
        place = &m_random.pick(kCanada);
        level = &m_random.pick(kDomesticLevels);
    } else if (kind == Kind::UnitedStates) {
        place = &m_random.pick(kUnitedStates);
        level = &m_random.pick(kUnitedStatesLevels);
    } else {
        place = &m_random.pick(kAbroad);
        level = &m_random.pick(kAbroadLevels);
        factor = 1.5;
    }
    row.level = level->code;
    // Abroad shipments are never residential. Residential consignees are people, the others
    // companies, and only companies may get an account.
    row.residential = kind != Kind::Abroad && m_random.percent(25);
    row.st = consignee(*place, row.residential);
    row.st.account = (!row.residential && m_random.percent(20)) ? "C" + digits(m_random, 5) : std::string();
    row.customerId = m_random.percent(50) ? "CUST" + digits(m_random, 4) : std::string();
    const int roll = m_random.below(100);
    // Out of 100: type 1 for 0 to 7, type 2 for 8 to 13, type 3 for 14 to 19, type 4 for 20 and
    // 21, and type 0 for the other 78.
    row.packageType = roll < 8 ? 1 : roll < 14 ? 2 : roll < 20 ? 3 : roll < 22 ? 4 : 0;
    // Saturday delivery applies only to domestic rows at level "01", and then 10% of them.
    row.saturday = kind == Kind::Domestic && level->code == std::string("01") && m_random.percent(10);
    // Letters and type 2 always have one package. Others have one 70% of the time; of the rest,
    // 60% have two and the remainder three to six.
    const int count = row.packageType == 1 || row.packageType == 2
                          ? 1
                          : m_random.percent(70) ? 1 : m_random.percent(60) ? 2 : m_random.between(3, 6);
    std::vector<PackageRow> list = packages(row, count, "");
    row.track = list.front().track;
    charge(row, *level, factor);
    if (kind == Kind::Domestic) {
        // Taxes follow the consignee's province, on charge plus surcharges as they stand before
        // addExtra.
        row.taxes = taxesFor(row.st.province, row.charge + row.addCharge);
        // Third-party billing (8%) only for consignees without an account, with a new Canadian
        // company to bill. Freight collect (40%) only for consignees with one.
        if (row.st.account.empty() && m_random.percent(8)) {
            row.billOption = "TPB";
            row.bt = company(m_random.pick(kCanada));
            row.bt.account = "T" + digits(m_random, 5);
        } else if (!row.st.account.empty() && m_random.percent(40)) {
            row.billOption = "F/C";
        }
    } else {
        // Shipments leaving Canada get the consignee as sold-to as well, and an invoice. Letters
        // always count as documents, other types 8% of the time.
        row.so = row.st;
        // Documents carry no commodity lines, so customs() describes them as "DOCUMENTS" with a
        // total of 0, and storeInvoice writes nothing.
        row.documents = row.packageType == 1 || m_random.percent(8);
        row.currency = kind == Kind::UnitedStates && m_random.percent(60) ? "USD" : "CAD";
        const std::vector<CommodityLine> lines = row.documents ? std::vector<CommodityLine>{}
                                                               : commodities(m_random.between(1, 3));
        customs(row, lines);
        storeInvoice(row.id, lines);
        // A broker is named only on U.S. shipments at level "11".
        if (kind == Kind::UnitedStates && row.level == "11")
            row.broker = m_random.percent(50) ? "USFRB" : "USNBC";
        if (m_random.percent(30)) {
            row.billOption = "PRE";
            row.billFreight = 1;
            row.billDuty = 2;
        }
        if (kind == Kind::Abroad && !row.documents) {
            row.paperlessInvoice = m_random.percent(40);
            row.additionalDocuments = row.paperlessInvoice && m_random.percent(30);
            if (m_random.percent(15))
                row.iscTypes = m_random.percent(50) ? "SD" : "PR";
            // Abroad invoices over 2500 get an AES number: "X", the day's date text and six
            // digits.
            if (row.invoiceTotal > 2500)
                row.aes = "X" + m_day + digits(m_random, 6);
        }
        // Each package has a 15% chance of a declared value from 200 to 2000. The row's value is
        // their sum, and the value service is offered only when that sum is above 0.
        for (PackageRow &p : list) {
            if (m_random.percent(15))
                p.declared = m_random.amount(200, 2000, 0);
            row.declared += p.declared;
        }
        row.declaredValueService = row.declared > 0 && m_random.percent(50);
    }
    if (kind != Kind::Abroad && m_random.percent(8))
        list.front().deliveryConfirmation = m_random.between(1, 3);
    row.extendedArea = m_random.percent(3);
    row.verbalConfirmation = m_random.percent(2);
    references(row, list);
    notifications(row);
    // The extra comes last, so a void or COD row still has all its other fields. For Abroad,
    // pickAt always gives Extra::None.
    addExtra(extra, row, list);
    store(row, list);
}

// A combined shipment (to a customs broker in the U.S.) or a consolidated clearance (through a
// port of entry) over two to four rows that share the lead tracking number; their commodity
// lines are listed under that number.
void DayWriter::spanning(bool consolidated)
{
    // Two to four rows share one tracking number drawn once here; consolidated rows always use the
    // third U.S. level, combined rows draw one.
    const int rows = m_random.between(2, 4);
    const Level &level = consolidated ? kUnitedStatesLevels[2] : m_random.pick(kUnitedStatesLevels);
    const std::string track = nextTrack(level.code);
    const Party importer = company(m_random.pick(kUnitedStates));
    const std::string port = m_random.pick(kPorts);
    // One commodity line per row, all written under the lead number to the combined-lines table;
    // each row's own customs fields come from its own line.
    const std::vector<CommodityLine> lines = commodities(rows);
    // These lines go only to the combined-lines table; no invoice rows are written for spanning
    // shipments.
    storeCombinedLines(track, lines);
    for (int n = 0; n < rows; ++n) {
        ShipmentRow row = baseRow();
        row.track = track;
        row.combined = !consolidated;
        row.consolidated = consolidated;
        row.level = level.code;
        row.packageType = consolidated ? 9 : 0;
        row.st = consignee(m_random.pick(kUnitedStates), false);
        row.so = consolidated ? importer : row.st;
        row.port = consolidated ? port : std::string();
        row.currency = "USD";
        // Only the first row's first package carries the lead number. Every other package,
        // including first packages of later rows, gets a new number for the level.
        std::vector<PackageRow> list = packages(row, m_random.between(1, 2), n == 0 ? track : std::string());
        charge(row, level, 1);
        // lines has exactly `rows` entries, so index n is always in range.
        customs(row, {lines[static_cast<size_t>(n)]});
        references(row, list);
        store(row, list);
    }
}

// A return from a customer in Canada to the shipper, on a label the shipper printed.
void DayWriter::domesticReturn()
{
    // The customer is the sender and the shipper's returns desk the receiver; the sender still
    // carries the shipper's account. No extras, notifications or references are added.
    ShipmentRow row = baseRow();
    row.rs = 4;
    row.level = m_random.percent(50) ? "03" : "11";
    row.sh = person(m_random.pick(kCanada));
    row.sh.account = m_plan.shipper.accountNo;
    row.st = ourReturnsDesk();
    std::vector<PackageRow> list = packages(row, 1, "");
    row.track = list.front().track;
    // The domestic level table's third entry is used for "03" and its fourth for "11". Taxes then
    // follow the returns desk's province.
    charge(row, kDomesticLevels[row.level == "03" ? 2 : 3], 1);
    row.taxes = taxesFor(row.st.province, row.charge + row.addCharge);
    list.front().reference[0] = "RMA " + digits(m_random, 5);
    row.returnNotices = emailOf(row.sh.contact, "CA");
    store(row, list);
}

// A return from abroad or from the U.S. on an electronic return label: the customer gets the
// label by e-mail; the goods cross the border again with their commodity lines.
void DayWriter::labelReturn()
{
    // Uses the same order as single(): packages before charge(), customs before the description is
    // replaced.
    ShipmentRow row = baseRow();
    row.rs = 6;
    row.level = m_random.percent(50) ? "01" : "03";
    const Place &from = m_random.percent(50) ? m_random.pick(kUnitedStates) : m_random.pick(kAbroad);
    row.sh = person(from);
    row.sh.account = m_plan.shipper.accountNo;
    row.st = ourReturnsDesk();
    row.billFreight = 1;
    row.billDuty = 1;
    std::vector<PackageRow> list = packages(row, m_random.percent(70) ? 1 : 2, "");
    row.track = list.front().track;
    // The abroad level table's first entry is used for "01" and its second for "03", without the
    // 1.5 factor single() uses for abroad.
    charge(row, kAbroadLevels[row.level == "01" ? 0 : 1], 1);
    const std::vector<CommodityLine> lines = commodities(1);
    customs(row, lines);
    // Replaces the goods description that customs() set from the commodity line.
    row.customsDescription = "RETURNED GOODS";
    row.invoiceComments = "GOODS RETURNED FOR REPAIR";
    storeInvoice(row.id, lines);
    for (PackageRow &p : list)
        p.reference[0] = "RMA " + digits(m_random, 5);
    row.labelNotice = emailOf(row.sh.contact, row.sh.country);
    // The return notices go to the shipper's contact and to the customer, joined with ";".
    row.returnNotices = emailOf(m_plan.shipper.contact, "CA") + ";" + row.labelNotice;
    row.returnNoticeFrom = emailOf(m_plan.shipper.contact, "CA");
    row.emailText = "YOUR RETURN LABEL IS ATTACHED. PLEASE PRINT IT AND ATTACH IT TO THE PARCEL.";
    store(row, list);
}

// ---- output --------------------------------------------------------------------------------

void DayWriter::store(const ShipmentRow &row, const std::vector<PackageRow> &packages)
{
    // Every row counts, void rows included, but void rows add no letters or packages. Letters are
    // counted by package type 1.
    ++m_totals.rows;
    if (!row.isVoid)
        (row.packageType == 1 ? m_totals.letters : m_totals.packages) += static_cast<long>(packages.size());
    const TShipperInfo &s = m_plan.shipper;
    for (BulkTable *t : {&m_ship, &m_todayShip}) {
        // The day copy of the shipment table is written only when the plan is for today, since
        // open() did not create it otherwise.
        if (t == &m_todayShip && !m_plan.today)
            continue;
        writeShipment(*t, row, m_plan.manifest, m_day, s.shipperId);
        if (!t->append(m_error))
            return;
    }
    for (const PackageRow &p : packages) {
        writePackage(m_package, p);
        if (!m_package.append(m_error))
            return;
        if (m_plan.today) {
            writePackage(m_todayPackage, p);
            // The day copy gets METRIC, which the main package table lacks, set after writePackage
            // and before append.
            m_todayPackage.logical("METRIC", false);
            if (!m_todayPackage.append(m_error))
                return;
        }
    }
}

void DayWriter::storeInvoice(long shipmentId, const std::vector<CommodityLine> &lines)
{
    // Lines are numbered from 1 within each shipment, and writing stops at the first append error.
    for (size_t n = 0; n < lines.size() && m_error.empty(); ++n) {
        m_invoice.start();
        m_invoice.number("SHIPMENTID", static_cast<double>(shipmentId));
        writeCommodity(m_invoice, lines[n], static_cast<int>(n + 1));
        m_invoice.append(m_error);
    }
}

void DayWriter::storeCombinedLines(const std::string &track, const std::vector<CommodityLine> &lines)
{
    // The same numbering, keyed by the lead tracking number instead of a shipment id.
    for (size_t n = 0; n < lines.size() && m_error.empty(); ++n) {
        m_commodity.start();
        m_commodity.text("LEADTRACKNO", track);
        writeCommodity(m_commodity, lines[n], static_cast<int>(n + 1));
        m_commodity.append(m_error);
    }
}

void DayWriter::storeHazards(const std::vector<HazardLine> &hazards)
{
    for (const HazardLine &h : hazards) {
        if (!m_error.empty())
            return;
        // Every hazard line gets the same fixed emergency phone.
        writeHazard(m_dangerous, h, "1 800 555-0199");
        m_dangerous.append(m_error);
    }
}

} // namespace

bool WriteDay(const std::string &dataDir, const DayPlan &plan, DayTotals &totals, std::string &error)
{
    // Checked before the writer exists, since the day's seed, directory and date text are all
    // derived from the date.
    if (!plan.date.ok()) {
        error = "the day's date is not a valid date";
        return false;
    }
    DayWriter writer(plan);
    return writer.write(dataDir, totals, error);
}

// The body is "1Z", six account characters, two service characters and seven serial digits, so 17
// characters followed by CheckDigit's result.
std::string TrackingNumber(const std::string &account, const std::string &service, long serial)
{
    char number[24];
    // Only the last seven digits of the serial are kept, zero-filled: 42 gives "0000042" and
    // 12345678 gives "2345678".
    std::snprintf(number, sizeof number, "%07ld", serial % 10000000);
    // The account's first six characters are uppercased and passed through rPad to six with '0'.
    // The service is taken as the last two characters of "00" + service: "3" gives "03", "90"
    // stays "90" and an empty service gives "00".
    const std::string body =
        "1Z" + rPad(UpperCase(CopyLeft(account, 6)), 6, '0') + CopyRight("00" + service, 2) + number;
    return body + CheckDigit(body);
}

} // namespace zep::demo
