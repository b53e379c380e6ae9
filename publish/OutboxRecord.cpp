#include "publish/OutboxRecord.h"

#include <charconv>
#include <vector>

#include "form/CsvText.h"
#include "publish/Json.h"

namespace tessaro::publish {
namespace {

// The fields of an RFC 4180 line; false when a quoted field does not close.
bool SplitFields(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    std::size_t i = 0;
    while (true) {
        std::string field;
        if (i < line.size() && line[i] == '"') {
            ++i;
            while (true) {
                if (i >= line.size())
                    return false;
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.push_back(line[i++]);
            }
            if (i < line.size() && line[i] != ',')
                return false;
        } else {
            const auto comma = line.find(',', i);
            field = std::string(
                line.substr(i, comma == std::string_view::npos ? line.npos : comma - i));
            i = comma == std::string_view::npos ? line.size() : comma;
        }
        fields.push_back(std::move(field));
        if (i >= line.size())
            return true;
        ++i;  // the comma
    }
}

bool ReadUnsigned(std::string_view text, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ReadNumber(std::string_view text, std::optional<double>& value) {
    if (text.empty()) {
        value.reset();
        return true;
    }
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    value = number;
    return true;
}

}  // namespace

std::string IsoTime(std::chrono::system_clock::time_point time) {
    std::string text;
    AppendIsoTime(text, time);
    return text;
}

std::string RecordLine(const OutboxRecord& r) {
    std::string line;
    line.reserve(96);
    AppendCsvField(line, r.time);
    line.push_back(',');
    line += std::to_string(r.seq);
    line.push_back(',');
    if (r.value)
        line += NumberToText(*r.value);
    line.push_back(',');
    if (r.raw)
        line += NumberToText(*r.raw);
    line.push_back(',');
    AppendCsvField(line, r.unit);
    line.push_back(',');
    AppendCsvField(line, r.label);
    line.push_back(',');
    line += StatusWord(r.status);
    line.push_back(',');
    line += std::to_string(r.dropped);
    line += "\r\n";
    return line;
}

bool ParseRecordLine(std::string_view line, OutboxRecord& r) {
    std::vector<std::string> f;
    if (!SplitFields(line, f) || f.size() != 8)
        return false;
    OutboxRecord record;
    record.time = f[0];
    if (!ReadUnsigned(f[1], record.seq) || record.seq == 0 || !ReadNumber(f[2], record.value) ||
        !ReadNumber(f[3], record.raw) || !ParseStatusWord(f[6], record.status) ||
        !ReadUnsigned(f[7], record.dropped))
        return false;
    record.unit = f[4];
    record.label = f[5];
    r = std::move(record);
    return true;
}

std::string ReadingPayload(const OutboxRecord& r) {
    std::string json;
    json.reserve(160);
    json += "{\"time\":";
    AppendJsonString(json, r.time);
    json += ",\"seq\":";
    json += std::to_string(r.seq);
    json += ",\"value\":";
    AppendJsonNumber(json, r.value);
    json += ",\"raw\":";
    AppendJsonNumber(json, r.raw);
    json += ",\"unit\":";
    AppendJsonString(json, r.unit);
    json += ",\"label\":";
    AppendJsonString(json, r.label);
    json += ",\"status\":";
    AppendJsonString(json, StatusWord(r.status));
    if (r.dropped > 0) {
        json += ",\"dropped\":";
        json += std::to_string(r.dropped);
    }
    json += "}";
    return json;
}

std::string_view StatusWord(ReadingStatus status) {
    switch (status) {
        case ReadingStatus::Ok:
            return "ok";
        case ReadingStatus::Overload:
            return "OL";
        case ReadingStatus::NoFrame:
            return "no frame";
    }
    return "ok";
}

bool ParseStatusWord(std::string_view word, ReadingStatus& status) {
    for (auto s : {ReadingStatus::Ok, ReadingStatus::Overload, ReadingStatus::NoFrame}) {
        if (StatusWord(s) == word) {
            status = s;
            return true;
        }
    }
    return false;
}

}  // namespace tessaro::publish
