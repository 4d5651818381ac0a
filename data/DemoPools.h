// What the demo's shipments are made of: places, names, trades, goods, hazards, ports of
// entry and service levels. Texts are UTF-8 here and Windows-1252 in the tables. Used by the
// day generator only (data/DemoDay.cpp).
#pragma once

namespace zep::demo::pools {

// One address pattern per row: province is empty where a place has none, and phone holds a dialing
// prefix as text, three digits in the Canadian and US rows and two groups such as "44 20" in
// kAbroad.
struct Place {
    const char *city, *province, *postal, *country, *phone, *street;
};

// 21 Canadian places. Several area codes repeat (905, 819, 306, 902), so a phone prefix does not
// identify a city. "LONDON" also appears in kAbroad, so a city name alone does not identify a
// place either. Accented names are multibyte UTF-8 here, so byte counts exceed character counts
// until the text is converted.
inline constexpr Place kCanada[] = {
    {"TORONTO", "ON", "M5H 2N2", "CA", "416", "KING ST W"},
    {"MISSISSAUGA", "ON", "L5B 3C2", "CA", "905", "HURONTARIO ST"},
    {"OTTAWA", "ON", "K1P 5J9", "CA", "613", "BANK ST"},
    {"HAMILTON", "ON", "L8P 4R5", "CA", "905", "JAMES ST N"},
    {"LONDON", "ON", "N6A 1G5", "CA", "519", "RICHMOND ST"},
    {"MONTRÉAL", "QC", "H3B 2Y5", "CA", "514", "RUE SAINTE-CATHERINE O"},
    {"QUÉBEC", "QC", "G1R 4P5", "CA", "418", "RUE SAINT-JEAN"},
    {"SHERBROOKE", "QC", "J1H 1Z3", "CA", "819", "RUE KING O"},
    {"GATINEAU", "QC", "J8X 3X7", "CA", "819", "BOUL. DES ALLUMETTIÈRES"},
    {"VANCOUVER", "BC", "V6B 1A1", "CA", "604", "GRANVILLE ST"},
    {"VICTORIA", "BC", "V8W 1P6", "CA", "250", "DOUGLAS ST"},
    {"CALGARY", "AB", "T2P 1J9", "CA", "403", "17 AVE SW"},
    {"EDMONTON", "AB", "T5J 0N3", "CA", "780", "JASPER AVE"},
    {"WINNIPEG", "MB", "R3C 0V8", "CA", "204", "PORTAGE AVE"},
    {"SASKATOON", "SK", "S7K 0J5", "CA", "306", "2ND AVE N"},
    {"REGINA", "SK", "S4P 3Y2", "CA", "306", "ALBERT ST"},
    {"HALIFAX", "NS", "B3J 1S9", "CA", "902", "BARRINGTON ST"},
    {"MONCTON", "NB", "E1C 4M9", "CA", "506", "MAIN ST"},
    {"ST. JOHN'S", "NL", "A1C 5M2", "CA", "709", "WATER ST"},
    {"CHARLOTTETOWN", "PE", "C1A 4P3", "CA", "902", "QUEEN ST"},
    {"WHITEHORSE", "YT", "Y1A 2C6", "CA", "867", "MAIN ST"},
};

// 13 US places. Postal codes such as "02108" keep their leading zero only because they are stored
// as text. The province "CA" of the Los Angeles row equals Canada's country code, so province and
// country must not be read in place of each other.
inline constexpr Place kUnitedStates[] = {
    {"NEW YORK", "NY", "10118", "US", "212", "FIFTH AVE"},
    {"BUFFALO", "NY", "14203", "US", "716", "MAIN ST"},
    {"BOSTON", "MA", "02108", "US", "617", "TREMONT ST"},
    {"CHICAGO", "IL", "60601", "US", "312", "MICHIGAN AVE"},
    {"DETROIT", "MI", "48226", "US", "313", "WOODWARD AVE"},
    {"SEATTLE", "WA", "98101", "US", "206", "PINE ST"},
    {"PORTLAND", "OR", "97204", "US", "503", "BROADWAY"},
    {"DENVER", "CO", "80202", "US", "303", "LARIMER ST"},
    {"DALLAS", "TX", "75201", "US", "214", "COMMERCE ST"},
    {"MIAMI", "FL", "33131", "US", "305", "BRICKELL AVE"},
    {"LOS ANGELES", "CA", "90012", "US", "213", "SPRING ST"},
    {"MINNEAPOLIS", "MN", "55401", "US", "612", "NICOLLET MALL"},
    {"BURLINGTON", "VT", "05401", "US", "802", "CHURCH ST"},
};

// 11 places abroad. The province is empty except for the rows with "MI", "NSW" and "CDMX". Postal
// codes mix digits, letters, blanks and hyphens, so nothing here fits one postal format.
inline constexpr Place kAbroad[] = {
    {"LONDON", "", "EC1A 1BB", "UK", "44 20", "HIGH HOLBORN"},
    {"LEEDS", "", "LS1 4AP", "UK", "44 113", "BRIGGATE"},
    {"BERLIN", "", "10115", "DE", "49 30", "CHAUSSEESTRASSE"},
    {"MÜNCHEN", "", "80331", "DE", "49 89", "KAUFINGERSTRASSE"},
    {"PARIS", "", "75002", "FR", "33 1", "RUE DE RIVOLI"},
    {"LYON", "", "69002", "FR", "33 4", "RUE DE LA RÉPUBLIQUE"},
    {"AMSTERDAM", "", "1012 JS", "NL", "31 20", "KEIZERSGRACHT"},
    {"MILANO", "MI", "20121", "IT", "39 02", "VIA TORINO"},
    {"TOKYO", "", "100-0005", "JP", "81 3", "MARUNOUCHI"},
    {"SYDNEY", "NSW", "2000", "AU", "61 2", "GEORGE ST"},
    {"CIUDAD DE MÉXICO", "CDMX", "06600", "MX", "52 55", "PASEO DE LA REFORMA"},
};

// 25 first names. Some carry accents or a hyphen, so any code that builds names from this pool
// must accept those bytes.
inline constexpr const char *kFirstNames[] = {
    "PAT", "MORGAN", "ALEX", "JORDAN", "SAM", "TAYLOR", "CHRIS", "JAMIE", "ROBIN", "CASEY", "GENEVIÈVE",
    "FRANÇOIS", "HÉLÈNE", "MARC-ANDRÉ", "CHLOÉ", "LIAM", "OLIVIA", "NOAH", "EMMA", "PRIYA", "WEI", "AMIR",
    "SOFIA", "LUCAS", "ZOË",
};
// 20 last names. "O'BRIEN" brings an apostrophe and others bring accented letters into the
// generated text.
inline constexpr const char *kLastNames[] = {
    "TREMBLAY", "GAGNON", "ROY", "CÔTÉ", "BOUCHARD", "SMITH", "BROWN", "WILSON", "MACDONALD", "MARTIN",
    "LEE", "NGUYEN", "PATEL", "SINGH", "CHEN", "O'BRIEN", "MÜLLER", "DUBOIS", "ROSSI", "SATO",
};
// 20 trade names, two of them accented.
inline constexpr const char *kTradeNames[] = {
    "NORTHWIND", "BLUE HERON", "MAPLE LEAF", "PRAIRIE SKY", "HARBOURFRONT", "SUMMIT", "CEDAR GROVE", "GRANITE",
    "AURORA", "LAURENTIDES", "BORÉAL", "COASTAL", "FRONTENAC", "RIVERSIDE", "KESTREL", "SILVER BIRCH",
    "TAMARACK", "PIONEER", "LAKESHORE", "ÉTOILE",
};
// 14 kinds of trade.
inline constexpr const char *kTrades[] = {
    "GROCERS", "OUTDOOR SUPPLY", "MACHINE WORKS", "BOOKSELLERS", "PHARMACY", "ELECTRONICS", "DESIGN",
    "HARDWARE", "TEXTILES", "COFFEE ROASTERS", "BICYCLES", "MEDICAL SUPPLY", "AUTO PARTS", "GALLERY",
};

// One kind of goods.
struct Goods {
    // harmCode is a dotted "dddd.dd" code; part is a short label; unit is "PR", "PCS" or "KG";
    // origin is a two-letter country code.
    const char *harmCode, *part, *description, *unit, *origin;
    // The range a generated value is drawn from. In every row of kGoods the low value is below the
    // high one, for example 600 and 2200 for the laptop row.
    double lowValue, highValue;
};

// 16 rows, every one with a harmCode of the same "dddd.dd" shape.
inline constexpr Goods kGoods[] = {
    {"6403.99", "BOOT", "LEATHER HIKING BOOTS", "PR", "CA", 60, 220},
    {"6201.93", "PARKA", "SYNTHETIC FIBRE PARKA", "PCS", "CA", 120, 480},
    {"6109.10", "TEE", "COTTON T-SHIRTS", "PCS", "CA", 8, 30},
    {"4901.99", "BOOK", "PRINTED BOOKS", "PCS", "CA", 10, 60},
    {"0901.21", "COFFEE", "ROASTED COFFEE BEANS", "KG", "CO", 12, 40},
    {"1702.20", "SYRUP", "MAPLE SYRUP", "PCS", "CA", 8, 25},
    {"1905.31", "COOKIE", "MAPLE COOKIES", "PCS", "CA", 4, 12},
    {"8471.30", "LAPTOP", "PORTABLE COMPUTER", "PCS", "CN", 600, 2200},
    {"8517.13", "PHONE", "SMARTPHONE", "PCS", "CN", 300, 1200},
    {"8504.40", "ADAPT", "POWER ADAPTER", "PCS", "CN", 15, 60},
    {"9503.00", "TOY", "WOODEN TOYS", "PCS", "CA", 10, 45},
    {"3304.99", "CREAM", "SKIN CARE CREAM", "PCS", "FR", 12, 80},
    {"4202.92", "BAG", "TRAVEL BAG", "PCS", "IT", 40, 180},
    {"7113.19", "RING", "GOLD JEWELLERY", "PCS", "CA", 150, 900},
    {"9018.90", "MEDKIT", "MEDICAL INSTRUMENTS", "PCS", "US", 50, 600},
    {"8708.99", "PART", "AUTO PARTS", "PCS", "US", 20, 300},
};

// One dangerous-goods entry, made of ten texts.
struct Hazard {
    // Empty texts stand for "none". In the shown rows, packingGroup is empty for two entries and
    // technicalName is filled only for the two "N.O.S." names.
    const char *regulation, *hazardClass, *id, *packingGroup, *quantityUnit, *instruction, *mode, *name,
        *technicalName, *label;
};

// Five rows. The "IATA" rows carry aircraft modes and the "TDG" rows carry "GROUND", so regulation
// and mode go together row by row.
inline constexpr Hazard kHazards[] = {
    {"IATA", "9", "UN3481", "", "KG", "966", "PASSENGER AIRCRAFT", "LITHIUM ION BATTERIES PACKED WITH EQUIPMENT",
     "", "CLASS 9 LITHIUM BATTERY"},
    {"IATA", "3", "UN1266", "II", "L", "353", "PASSENGER AIRCRAFT", "PERFUMERY PRODUCTS", "",
     "FLAMMABLE LIQUID"},
    {"IATA", "2.1", "UN1950", "", "KG", "203", "CARGO AIRCRAFT ONLY", "AEROSOLS, FLAMMABLE", "", "FLAMMABLE GAS"},
    {"TDG", "9", "UN3082", "III", "L", "964", "GROUND", "ENVIRONMENTALLY HAZARDOUS SUBSTANCE, LIQUID, N.O.S.",
     "(CONTAINS ZINC OXIDE)", "CLASS 9"},
    {"TDG", "3", "UN1993", "III", "L", "355", "GROUND", "FLAMMABLE LIQUID, N.O.S.", "(CONTAINS ETHANOL)",
     "FLAMMABLE LIQUID"},
};

// Ports of entry of the U.S. where a consolidated clearance is presented.
inline constexpr const char *kPorts[] = {"0901", "3801", "3004", "0712"};

// The service levels of the shipments: the code stored in SRV_LVL and the charge rule.
struct Level {
    // Kept as text so that "01" keeps its leading zero; the same code appears in more than one
    // table.
    const char *code;
    // The two numbers of the charge rule named above. Within each table both of them fall from row
    // to row, so the rows run from the dearest level to the cheapest.
    double base, perPound;
};
// Four levels. This is the only table with "02".
inline constexpr Level kDomesticLevels[] = {{"01", 18, 2.1}, {"02", 15, 1.7}, {"03", 12, 1.2}, {"11", 9, 0.8}};
// Three levels, all of them also in the domestic table.
inline constexpr Level kUnitedStatesLevels[] = {{"01", 34, 3.4}, {"03", 24, 2.2}, {"11", 16, 1.3}};
// Two levels, "01" and "03".
inline constexpr Level kAbroadLevels[] = {{"01", 58, 6.5}, {"03", 42, 4.8}};

} // namespace zep::demo::pools
