// The bodies of the fuzz targets as plain functions: each libFuzzer target (fuzz/fuzz_*.cpp)
// calls one, and the regression test replays the kept inputs through the same function.
// Each takes any bytes, runs a parser of outside data over them and checks what must hold
// afterwards; false (with the reason on standard error) when something did not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zep::fuzz {

using Entry = bool (*)(const std::uint8_t *data, std::size_t size);

struct Target {
    const char *name; // the executable is fuzz_<name>; its seeds and kept inputs live in folders of that name
    Entry entry;
};

// Every target.
std::span<const Target> targets();

// dBASE engine and file versions.
bool DbfTable(const std::uint8_t *data, std::size_t size);
bool DbfMemo(const std::uint8_t *data, std::size_t size);
bool KeyExpr(const std::uint8_t *data, std::size_t size);
bool FileVersion(const std::uint8_t *data, std::size_t size);
// INI files and the settings message.
bool IniFile(const std::uint8_t *data, std::size_t size);
bool SettingsMessage(const std::uint8_t *data, std::size_t size);
// Answers of the data centre.
bool TrackingAnswer(const std::uint8_t *data, std::size_t size);
bool PickupAnswer(const std::uint8_t *data, std::size_t size);
bool MailHeaders(const std::uint8_t *data, std::size_t size);
bool CommissionResponse(const std::uint8_t *data, std::size_t size);
bool ResponseMessage(const std::uint8_t *data, std::size_t size);

// The body of LLVMFuzzerTestOneInput: runs the entry and aborts when it reports a fault.
int runTarget(Entry entry, const std::uint8_t *data, std::size_t size);

} // namespace zep::fuzz
