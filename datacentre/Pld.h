// Reading a received PLD file: the framing is checked in full against the segment length
// table (file header, *AA, then shipments from *BA to *SA), and the packages with their
// ship-to addresses are taken out for tracking.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zep::dc {

struct PldAddress {
    std::string contact;
    std::string name;
    std::string line1;
    std::string line2;
    std::string city;
    std::string province;
    std::string postal;
    std::string country;
};

struct PldPackage {
    std::string tracking; // trailing blanks removed
    std::string contact;
    bool isVoid = false;
};

struct PldShipment {
    std::string firstTracking; // from *BA
    bool hasShipTo = false;
    PldAddress shipTo;         // the *CA type 18 segment
    std::vector<PldPackage> packages;
};

struct PldFile {
    std::string mailbox;
    std::string softwareVersion;
    std::string closeDate;
    std::string sequence; // 15 digits
    std::vector<PldShipment> shipments;
};

struct PldResult {
    bool ok = false;
    std::size_t errorOffset = 0; // where the fault was found, from the start of the file
    std::string error;           // "offset N: what was expected"
    PldFile file;
};

constexpr std::size_t kPldHeaderLength = 77;

PldResult readPld(std::string_view bytes);

} // namespace zep::dc
