// The sending company: identity, addresses, numbering state and service switches, from the
// host INI file's "Shipper Information" and "COD Options" sections and the main record of
// the SHIPPER table, whose values win.
#pragma once

#include <string>

namespace zep {

class DataSession;
class DataTable;
class IniFile;

class TShipperInfo {
public:
    TShipperInfo() = default;

    // Fills the members from the INI file, then from the main SHIPPER record in
    // `shipperDir` (tag MAIN, key "T") when there is one.
    void loadFromSettings(const IniFile &ini, const std::string &shipperDir, DataSession &session);
    // Copies the current record of an open SHIPPER table.
    void loadFromRecord(DataTable *table);
    // The n-th of the ordered texts (0 company name, 1-3 address lines, 4 postal code,
    // 5 city, 6 province, 7 country, 8 contact, 9 telephone, 10 fax, 11 tax id); empty
    // outside 0 to 11.
    std::string textByNumber(int n) const;

    std::string shipperId;
    std::string accountNo;
    std::string name;
    std::string contact;
    bool isMain = false;
    std::string country;
    std::string addr1, addr2, addr3;
    std::string postal, city, province;
    std::string phone, fax, taxId;

    bool commissioned = false;
    long seqNo = -1;
    long trackNum = -1;
    long page = -1;
    long book1 = -1;
    long book2 = -1;

    // The combined-shipment party.
    struct Address {
        std::string name, addr1, addr2, addr3, postal, city, province, country;
    };
    Address cse;

    // The COD return party and the U.S. COD return party.
    struct CodParty {
        bool same = false;
        std::string name, contact, address, postal, city, province, phone;
    };
    CodParty cod;
    CodParty usCod;

    bool useCse = false;
    bool useCc = false;
    bool useUsDirect = false;
    long cseGroupBy = 0;
    std::string cseBroker;
    bool idgIata = false;
    bool ddgIata = false;
    bool tdg = false;
    bool cbTdg = false;
    bool nacb = false;
    bool exchColl = false;
    bool isc = false;
    std::string iscTypes;
    bool eInv = false;
    bool dryIce = false;
    bool proResp = false;

    // For a record that is not the main one: the combined-shipment texts and the U.S. COD
    // name, contact, phone, city and postal code again (fields older tables may lack).
    Address cse2;
    CodParty usCod2;
};

} // namespace zep
