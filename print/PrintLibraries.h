// The run-time interface between the program and its four print libraries: their file
// names, and the C entry points each exports as "ordinal_<n>" (the entry point of ordinal n).
// The dispatcher resolves them with QLibrary; the libraries define them with
// ZEP_PRINT_ENTRY.
#pragma once

namespace zep {

class DataSession;

// The libraries, in the order they are loaded, as their files are named in the installation
// directory.
inline constexpr const char *kReportEngineFile = "QORPE32.DLL";   // reports (proof of delivery)
inline constexpr const char *kLabelLibraryFile = "QORLB32.DLL";   // shipping labels
inline constexpr const char *kCodLibraryFile = "QORCD32.DLL";     // COD forms
inline constexpr const char *kPackageLibraryFile = "QORCU32.DLL"; // GCC package printing

// Printer indexes the report engine takes besides 0, 1, ... (a printer of the system's list).
inline constexpr int kDefaultPrinter = -1;
inline constexpr int kNoPrinter = -2;
inline constexpr int kDirectPrinter = -3;

// Ordinal 1 of every library: its version text.
inline constexpr int kVersionOrdinal = 1;
using VersionEntry = const char *(*)();

// Ordinal 2 of every library: what it prints, as a short text.
inline constexpr int kPurposeOrdinal = 2;
using PurposeEntry = const char *(*)();

// Ordinal 6 of the report engine: prints the proof of delivery of a tracking number.
// `session` is the caller's data session (nullptr: the engine opens its own); the texts are
// Windows-1252; `printer` is a printer index; `transactionFile` names the day's shipment
// table of the shipment `shipmentId` (-1 for a number typed in by the user).
inline constexpr int kPodOrdinal = 6;
using PodEntry = void (*)(DataSession *session, const char *systemDir, const char *trackNo, int printer,
                          const char *transactionFile, int shipmentId);

} // namespace zep

// Defines an entry point with C linkage, visible outside its library.
#define ZEP_PRINT_ENTRY extern "C" __attribute__((visibility("default")))
