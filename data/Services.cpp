/*
 * Reads the SERVICES table in the rating directory through two lazily opened handles, one under
 * tag SERVICES for slot lookups and one under tag CODES for option lookups. loadSlots builds a key
 * from the kind letter and slot number and walks the records under it. For each of the seven slots
 * it keeps either the first record whose flags match the wanted options or, failing that, the last
 * plain record seen. Answers are memoised per option combination in m_loaded and per code in
 * m_options, so the table is read only for combinations not yet seen. The free functions map a
 * shipment's return-service value and billing option to their upload codes.
 */
#include "data/Services.h"

#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "platform/FileNames.h"

#include <algorithm>
#include <cstdio>

namespace zep {
namespace {

// The return-service flags in the order of the codes 1 to 5.
constexpr const char *kReturnFlags[] = {"RS_PRL", "RS_ERL", "RS_PM", "RS_RS1", "RS_OCT"};

} // namespace

// Maps by table: for example an RS of 4 gives code 1 and 6 gives 2; 0, 1 and anything above 6 give
// 0, which fitsReturnService treats as asking for no return-service flag.
int returnServiceCode(long rs)
{
    switch (rs) {
    case 2: return 3;
    case 3: return 4;
    case 4: return 1;
    case 5: return 5;
    case 6: return 2;
    default: return 0;
    }
}

// TPB is handled before the table because only it depends on destination and flag: to CA or with
// carrierFlag it stays TPB, otherwise it becomes PRE. Comparisons are exact, so a different case
// or padding yields the empty result.
std::string billingOption(std::string_view option, std::string_view shipToCountry, bool carrierFlag)
{
    struct Row {
        const char *from;
        const char *to;
    };
    // Both the long forms and the codes themselves appear as sources, so an already normalised
    // value maps to itself.
    static const Row rows[] = {{"P/P", "PRE"}, {"PRE", "PRE"}, {"F/C", "COL"}, {"COL", "COL"}, {"CBS", "CBS"},
                               {"F/D", "SDT"}, {"SDT", "SDT"}, {"SDV", "DDP"}, {"DDP", "DDP"}, {"C&F", "C&F"},
                               {"FOB", "FOB"}};
    if (option == "TPB")
        return (shipToCountry == "CA" || carrierFlag) ? "TPB" : "PRE";
    for (const Row &r : rows) {
        if (option == r.from)
            return r.to;
    }
    return {};
}

TServices::TServices(DataSession &session, std::string ratingDir, bool useTaglessCod)
    : m_session(session), m_ratingDir(std::move(ratingDir)), m_useTaglessCod(useTaglessCod)
{
}

// Closes the two handles that open() may have set.
TServices::~TServices()
{
    d4close(m_bySlot);
    d4close(m_byCode);
}

// Opens at most once per handle: a non-null handle is returned as is. Both handles open the same
// SERVICES file under different tags. When SERVICES.dbf is absent the handle stays null and the
// next call tries again, so callers must test the result.
DataTable *TServices::open(DataTable *&table, const char *tag)
{
    if (!table) {
        const std::string path = joinPath(m_ratingDir, "SERVICES");
        if (pathExists(path + ".dbf"))
            table = mOpen(m_session, path, tag);
    }
    return table;
}

// Code 0 accepts only records with none of the five RS flags set; codes 1 to 5 require the flag at
// that position in kReturnFlags, so 3 tests the third; any other code rejects every record.
bool TServices::fitsReturnService(int returnService)
{
    if (returnService == 0) {
        for (const char *flag : kReturnFlags) {
            if (tfetch(m_bySlot, flag))
                return false;
        }
        return true;
    }
    return returnService >= 1 && returnService <= 5 && tfetch(m_bySlot, kReturnFlags[returnService - 1]);
}

// A record is plain when it has no Saturday delivery, no delivery confirmation, none of the listed
// flags and neither exch_coll nor PRO_RESP; COD counts against it only when m_useTaglessCod is on.
bool TServices::isPlain()
{
    DataTable *t = m_bySlot;
    if (tfetch(t, "SAT_DEL") || lfetch(t, "DEL_CONF") != 0 || (tfetch(t, "COD") && m_useTaglessCod))
        return false;
    for (const char *flag : {"XCOD", "VERB_CONF", "US_DIRECT", "RS_PRL", "RS_PM", "RS_ERL", "RS_OCT", "RS_RS1"}) {
        if (tfetch(t, flag))
            return false;
    }
    return !optTfetch(t, "exch_coll") && !optTfetch(t, "PRO_RESP");
}

// Copies the current m_bySlot record; found records whether the slot came from a full match or
// from a plain fallback record.
void TServices::fill(Slot &slot, bool found)
{
    DataTable *t = m_bySlot;
    slot.service = fetch(t, "SERVICE");
    slot.trackCode = fetch(t, "TRACK_CODE");
    slot.pldCode = fetch(t, "PLD_CODE");
    slot.pdfCode = fetch(t, "PDF_CODE");
    std::string icons;
    for (const char *field : {"ICON_1", "ICON_2", "ICON_3"})
        icons += CopyLeft(fetch(t, field), 1);
    slot.icons = Trim(icons);
    slot.maxiTrack = lfetch(t, "maxi_track");
    slot.found = found;
}

void TServices::loadSlots(int kind, bool saturday, long deliveryConfirmation, bool cod, bool extraCod,
                          int returnService, bool exchangeCollect, bool proResponse)
{
    const Wanted wanted{kind, saturday, deliveryConfirmation, cod, extraCod, returnService, exchangeCollect,
                        proResponse};
    // A combination already cached is copied straight into m_slots without touching the table.
    const auto known = m_loaded.find(wanted);
    if (known != m_loaded.end()) {
        std::copy(known->second.begin(), known->second.end(), m_slots);
        return;
    }
    // Slots are cleared first, so a bad kind, a missing table or a slot with no record leaves them
    // empty; that early return is not cached, so a later call tries the table again.
    for (Slot &s : m_slots)
        s = Slot{};
    if (kind < 0 || kind > 4 || !open(m_bySlot, "SERVICES"))
        return;
    // Only a valid return service (1 to 5) together with proResponse requires pro_resp set; in
    // every other case a record passes only with pro_resp clear.
    const bool proCounts = returnService >= 1 && returnService <= 5;
    for (int n = 0; n < kSlots; ++n) {
        char key[8];
        // The key is the kind letter followed by the slot number right-aligned in two characters:
        // kind 2 and slot 3 give "I 3".
        std::snprintf(key, sizeof key, "%c%2d", kKindLetters[kind], n);
        for (int rc = d4seek(m_bySlot, key); rc == r4success; rc = d4seekNext(m_bySlot, key)) {
            // pairFlag is true only when exch_coll is set and pro_resp agrees with the wanted
            // pro-response condition; it must then equal exchangeCollect.
            const bool pairFlag =
                optTfetch(m_bySlot, "exch_coll") && optTfetch(m_bySlot, "pro_resp") == (proCounts && proResponse);
            // COD is compared only when m_useTaglessCod is on; with it off, any COD value passes.
            const bool matches = tfetch(m_bySlot, "XCOD") == extraCod
                                 && (tfetch(m_bySlot, "COD") == cod || !m_useTaglessCod)
                                 && lfetch(m_bySlot, "DEL_CONF") == deliveryConfirmation
                                 && tfetch(m_bySlot, "SAT_DEL") == saturday && pairFlag == exchangeCollect
                                 && fitsReturnService(returnService);
            // The first matching record fills the slot and ends its scan. Until then each plain
            // record overwrites the slot as a fallback, so without a match the last plain one
            // stays.
            if (matches) {
                fill(m_slots[n], true);
                break;
            }
            if (isPlain())
                fill(m_slots[n], false);
        }
    }
    // Caches a copy of the finished slots under the wanted options for later calls.
    std::array<Slot, kSlots> loaded;
    std::copy(m_slots, m_slots + kSlots, loaded.begin());
    m_loaded.emplace(wanted, loaded);
}

// Tests run in order, so earlier rules win: a return service across a border is 4 even from the
// US, and any other US shipper is 3 even to the US. For example CA to CA gives 0, CA to US gives 1
// and CA to MX gives 2.
int TServices::kindOf(int returnService, std::string_view shipperCountry, std::string_view shipToCountry)
{
    if (returnService != 0 && shipperCountry != shipToCountry)
        return 4;
    if (shipperCountry == "US")
        return 3;
    if (shipperCountry == shipToCountry)
        return 0;
    if (shipperCountry == "CA" && shipToCountry == "US")
        return 1;
    return 2;
}

// m_options compares with std::less<>, so the string_view is looked up without building a string;
// the fallback 7 is cached like any other answer.
int TServices::optionOf(std::string_view code)
{
    const auto known = m_options.find(code);
    if (known != m_options.end())
        return known->second;
    const int option = lookUpOption(code);
    m_options.emplace(std::string(code), option);
    return option;
}

// Returns 7 for an empty code or a missing table. "13" is sought as "04". Records under the key
// whose dest is "N" are skipped, and the first other record supplies OPTION.
int TServices::lookUpOption(std::string_view code)
{
    if (code.empty() || !open(m_byCode, "CODES"))
        return 7;
    const std::string_view sought = code == "13" ? std::string_view("04") : code;
    for (int rc = d4seek(m_byCode, sought); rc == r4success; rc = d4seekNext(m_byCode, sought)) {
        if (fetch(m_byCode, "dest") != "N")
            return ifetch(m_byCode, "OPTION");
    }
    return 7;
}

} // namespace zep
