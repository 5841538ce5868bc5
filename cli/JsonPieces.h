// The pieces of smo-cli's JSON documents on a RapidJSON writer. Numbers come in the shortest
// form of std::to_chars, which is exact: RapidJSON's own Double (Grisu2) gives a digit more for
// about one double in two thousand, so they are written raw.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <rapidjson/writer.h>

#include "LossTheory.h"
#include "Output.h"
#include "ReplicationCsv.h"
#include "Statistics.h"

// RapidJSON's writer on the output buffer, with a number's text put straight into the buffer:
// RawValue copies a text byte by byte through its transcoder, some 200 instructions a number.
class JsonWriter : public rapidjson::Writer<OutBuffer> {
public:
    using rapidjson::Writer<OutBuffer>::Writer;

    // A number (or null) inside an array or an object, never the whole document.
    void RawNumber(std::string_view text)
    {
        Prefix(rapidjson::kNumberType);
        os_->Append(text);
    }
};

inline void PutKey(JsonWriter& writer, std::string_view key)
{
    writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
}

inline void PutString(JsonWriter& writer, std::string_view text)
{
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// A number in the shortest form that reads back to the same double; null where not finite.
inline void PutNumber(JsonWriter& writer, double value)
{
    char text[kShortestCapacity];
    writer.RawNumber(std::string_view(text, ShortestTo(text, value)));
}

// [low, high].
inline void PutInterval(JsonWriter& writer, const ConfidenceInterval& interval)
{
    writer.StartArray();
    PutNumber(writer, interval.low);
    PutNumber(writer, interval.high);
    writer.EndArray();
}

template <typename Items, typename Projection = std::identity>
void PutArray(JsonWriter& writer, const Items& items, Projection projection = {});

// A value by its type: a truth, a whole number, a text, an array of texts, an interval, or a
// number; an optional one is null where absent.
template <typename Value>
void PutValue(JsonWriter& writer, const Value& value)
{
    if constexpr (std::is_convertible_v<const Value&, std::string_view>)
        PutString(writer, value);
    else if constexpr (std::is_same_v<Value, std::vector<std::string>>)
        PutArray(writer, value);
    else if constexpr (std::is_same_v<Value, bool>)
        writer.Bool(value);
    else if constexpr (std::is_same_v<Value, int>)
        writer.Int(value);
    else if constexpr (std::is_same_v<Value, std::int64_t>)
        writer.Int64(value);
    else if constexpr (std::is_same_v<Value, ConfidenceInterval>)
        PutInterval(writer, value);
    else
        PutNumber(writer, value);
}

template <typename Value>
void PutValue(JsonWriter& writer, const std::optional<Value>& value)
{
    if (value)
        PutValue(writer, *value);
    else
        writer.Null();
}

// "key": value.
template <typename Value>
void PutField(JsonWriter& writer, std::string_view key, const Value& value)
{
    PutKey(writer, key);
    PutValue(writer, value);
}

// An array of the items, or of a member of each (&TransientPoint::time), by their type.
template <typename Items, typename Projection>
void PutArray(JsonWriter& writer, const Items& items, Projection projection)
{
    writer.StartArray();
    for (const auto& item : items)
        PutValue(writer, std::invoke(projection, item));
    writer.EndArray();
}

// {"fixed": true, "time": s} or {"fixed": false, "rate": mu}.
inline void PutService(JsonWriter& writer, bool fixedService, double serviceTime,
                       double serviceRate)
{
    writer.StartObject();
    PutField(writer, "fixed", fixedService);
    PutField(writer, fixedService ? "time" : "rate", fixedService ? serviceTime : serviceRate);
    writer.EndObject();
}

// The steady state at N channels: its load, then the metrics given under their keys.
inline void PutTheory(JsonWriter& writer, const TheoryFigures& theory, int channels,
                      std::span<const Metric> metrics)
{
    writer.StartObject();
    PutField(writer, "load", theory.load);
    for (const Metric metric : metrics)
        PutField(writer, MetricKey(metric), MetricOf(theory, channels, metric));
    writer.EndObject();
}
