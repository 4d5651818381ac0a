// The settings of the link component, kept with the carrier's registry values: section
// [ZEPlinkHTTP] for addresses, TLS, proxy and time-outs, section
// [ZEPlinkHTTP\Clients\TALWIN] for the mailbox identity the link owns.
#pragma once

#include <string>

namespace zep {

struct LinkSettings {
    static constexpr const char *kSection = "ZEPlinkHTTP";
    static constexpr const char *kClientSection = "ZEPlinkHTTP\\Clients\\TALWIN";

    std::string url;         // base address
    std::string urlMode[3];  // modes 1 to 3; empty means url
    std::string caFile;      // extra trusted certificate authorities (PEM)
    std::string proxy;       // host:port, empty for none
    std::string proxyUser;
    std::string proxyPassword;
    int connectTimeout = 20;  // seconds
    int transferTimeout = 60; // seconds without progress
    std::string spoolDir;     // empty: ~/.cache/zeplink
    std::string logFile;      // empty: spoolDir/zeplink.log

    static LinkSettings load();
    // Writes every setting back; false when the registry file cannot be written.
    bool save() const;

    // The base address for connection mode 1 to 3.
    std::string baseUrl(int mode) const;
    std::string effectiveSpoolDir() const;
    std::string effectiveLogFile() const;
};

} // namespace zep
