// The pieces of smo-cli's JSON documents of replications and channel targets on a RapidJSON
// writer. Numbers come in the shortest form of std::to_chars, which is exact: RapidJSON's own
// Double (Grisu2) gives a digit more for about one double in two thousand, so they are written
// raw.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include <rapidjson/writer.h>

#include "LossTheory.h"
#include "ReplicationCsv.h"
#include "Statistics.h"

template <typename Writer>
void PutKey(Writer& writer, std::string_view key)
{
    writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
}

template <typename Writer>
void PutString(Writer& writer, std::string_view text)
{
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// RapidJSON's writer, with a number's text put straight into the stream: RawValue copies a
// text byte by byte through its transcoder, some 200 instructions a number.
template <typename Stream>
class JsonWriter : public rapidjson::Writer<Stream> {
public:
    using rapidjson::Writer<Stream>::Writer;

    // A number (or null) inside an array or an object, never the whole document.
    void RawNumber(std::string_view text)
    {
        this->Prefix(rapidjson::kNumberType);
        if constexpr (requires(Stream & stream) { stream.Append(text); })
            this->os_->Append(text);
        else
            std::memcpy(this->os_->Push(text.size()), text.data(), text.size());
    }
};

// A number in the shortest form that reads back to the same double; null where not finite.
template <typename Writer>
void PutNumber(Writer& writer, double value)
{
    char text[kShortestCapacity];
    const std::size_t size = ShortestTo(text, value);
    if constexpr (requires { writer.RawNumber(std::string_view()); })
        writer.RawNumber(std::string_view(text, size));
    else
        writer.RawValue(text, size,
                        std::isfinite(value) ? rapidjson::kNumberType : rapidjson::kNullType);
}

template <typename Writer>
void PutNumber(Writer& writer, const std::optional<double>& value)
{
    if (value)
        PutNumber(writer, *value);
    else
        writer.Null();
}

// [low, high], or null.
template <typename Writer>
void PutInterval(Writer& writer, const std::optional<ConfidenceInterval>& interval)
{
    if (interval) {
        writer.StartArray();
        PutNumber(writer, interval->low);
        PutNumber(writer, interval->high);
        writer.EndArray();
    } else {
        writer.Null();
    }
}

// A value by its type: a truth, a whole number, an interval (or none: null), or a number
// (double, or optional: null where absent).
template <typename Writer, typename Value>
void PutValue(Writer& writer, const Value& value)
{
    if constexpr (std::is_same_v<Value, bool>)
        writer.Bool(value);
    else if constexpr (std::is_same_v<Value, int>)
        writer.Int(value);
    else if constexpr (std::is_same_v<Value, std::int64_t>)
        writer.Int64(value);
    else if constexpr (std::is_same_v<Value, ConfidenceInterval>)
        PutInterval(writer, std::optional<ConfidenceInterval>(value));
    else if constexpr (std::is_same_v<Value, std::optional<ConfidenceInterval>>)
        PutInterval(writer, value);
    else
        PutNumber(writer, value);
}

// "key": value.
template <typename Writer, typename Value>
void PutField(Writer& writer, std::string_view key, const Value& value)
{
    PutKey(writer, key);
    PutValue(writer, value);
}

// An array of the items, or of a member of each (&TransientPoint::time), by their type.
template <typename Writer, typename Items, typename Projection = std::identity>
void PutArray(Writer& writer, const Items& items, Projection projection = {})
{
    writer.StartArray();
    for (const auto& item : items)
        PutValue(writer, std::invoke(projection, item));
    writer.EndArray();
}

// {"fixed": true, "time": s} or {"fixed": false, "rate": mu}.
template <typename Writer>
void PutService(Writer& writer, bool fixedService, double serviceTime, double serviceRate)
{
    writer.StartObject();
    PutField(writer, "fixed", fixedService);
    PutField(writer, fixedService ? "time" : "rate", fixedService ? serviceTime : serviceRate);
    writer.EndObject();
}

// The steady state at N channels: its load, then the metrics given under their keys.
template <typename Writer>
void PutTheory(Writer& writer, const TheoryFigures& theory, int channels,
               std::span<const Metric> metrics)
{
    writer.StartObject();
    PutField(writer, "load", theory.load);
    for (const Metric metric : metrics)
        PutField(writer, MetricKey(metric), MetricOf(theory, channels, metric));
    writer.EndObject();
}
