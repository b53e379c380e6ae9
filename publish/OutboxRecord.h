// A reading as the outbox keeps it: the reading, its number in the meter's sequence and the
// count of readings dropped just before it, as one line of CSV in the series journal's manner
// (UTF-8, comma separator, dot decimal, RFC 4180 quoting, CR LF):
//
//   time,seq,value,raw,unit,label,status,dropped
//   2026-12-26T14:03:12.345+01:00,17,-0.001234,-0.001234,V,mV DC AUTO,ok,0
//
// value and raw are empty for none. The time is ISO 8601 local time with milliseconds and the
// offset from UTC, as the journal writes it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "publish/MeterReading.h"

namespace tessaro::publish {

struct OutboxRecord {
    std::uint64_t seq = 0;
    std::string time;
    std::optional<double> value;
    std::optional<double> raw;
    std::string unit;
    std::string label;
    ReadingStatus status = ReadingStatus::Ok;
    std::uint64_t dropped = 0;  // readings dropped from the outbox before this one
};

inline constexpr std::string_view kOutboxHeader = "time,seq,value,raw,unit,label,status,dropped";

// 2026-12-26T14:03:12.345+01:00, in the local time zone.
std::string IsoTime(std::chrono::system_clock::time_point time);

// The record's line, CR LF included.
std::string RecordLine(const OutboxRecord& record);
// Reads a line (without its CR LF) back; false for the header or a line that is no record.
bool ParseRecordLine(std::string_view line, OutboxRecord& record);

// The reading's payload on PREFIX/NAME/reading, a JSON object:
//   {"time":"2026-12-26T14:03:12.345+01:00","seq":17,"value":-0.001234,"raw":-0.001234,
//    "unit":"V","label":"mV DC AUTO","status":"ok"}
// with "dropped":N at its end when readings were dropped before it.
std::string ReadingPayload(const OutboxRecord& record);

}  // namespace tessaro::publish
