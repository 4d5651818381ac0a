// The service reference table SERVICES (rating directory): the service slots of a shipment's
// kind and options, the option class of a service code, and the two small mappings the
// upload uses (return-service code, billing option).
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

namespace zep {

class DataSession;
class DataTable;

// Return-service code of a shipment's RS value: 2->3, 3->4, 4->1, 5->5, 6->2, else 0.
int returnServiceCode(long rs);

// Billing option normalised to its code ("P/P" -> "PRE", "F/C" -> "COL", ...); empty for
// an unknown option. TPB stays TPB only to Canada or with the carrier flag.
std::string billingOption(std::string_view option, std::string_view shipToCountry, bool carrierFlag);

class TServices {
public:
    static constexpr int kSlots = 7;

    // Shipment kinds: 0 domestic, 1 Canada to the U.S., 2 international, 3 shipper in the
    // U.S., 4 return service across a border.
    static constexpr const char *kKindLetters = "DTINR";

    struct Slot {
        std::string service, trackCode, pldCode, pdfCode, icons;
        long maxiTrack = 0;
        bool found = false;
    };

    // The table is opened when first needed and kept open until destruction.
    TServices(DataSession &session, std::string ratingDir, bool useTaglessCod);
    ~TServices();
    TServices(const TServices &) = delete;
    TServices &operator=(const TServices &) = delete;

    // Fills the seven slots for the kind and options (a missing table leaves them empty).
    void loadSlots(int kind, bool saturday, long deliveryConfirmation, bool cod, bool extraCod, int returnService,
                   bool exchangeCollect, bool proResponse);
    const Slot &slot(int n) const { return m_slots[n]; }
    std::string trackCode(int n) const { return inRange(n) ? m_slots[n].trackCode : std::string(); }
    std::string pldCode(int n) const { return inRange(n) ? m_slots[n].pldCode : std::string(); }

    static int kindOf(int returnService, std::string_view shipperCountry, std::string_view shipToCountry);
    // The option class of a service level code ("13" is looked up as "04"); 7 when none.
    int optionOf(std::string_view code);

private:
    static bool inRange(int n) { return n >= 0 && n < kSlots; }
    DataTable *open(DataTable *&table, const char *tag);
    int lookUpOption(std::string_view code);
    bool fitsReturnService(int returnService);
    bool isPlain();
    void fill(Slot &slot, bool found);

    DataSession &m_session;
    std::string m_ratingDir;
    bool m_useTaglessCod;
    DataTable *m_bySlot = nullptr;
    DataTable *m_byCode = nullptr;
    Slot m_slots[kSlots];
    // Slots already loaded in this object's life, by the wanted options: the table does not
    // change while it is open, and a day's shipments ask for the same few combinations.
    using Wanted = std::tuple<int, bool, long, bool, bool, int, bool, bool>;
    std::map<Wanted, std::array<Slot, kSlots>> m_loaded;
    // Options of service codes already looked up.
    std::map<std::string, int, std::less<>> m_options;
};

} // namespace zep
