// One run of the queueing model: the parameters read and converted, request after request
// drawn, timed, given to the lowest free channel or refused, and every value written into the
// table as the hand computation shows it, up to the first request that arrives after T.
#include "Run.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "Errors.h"
#include "NumberText.h"
#include "ParameterCheck.h"

namespace {

constexpr int kRequestColumn = 0;
constexpr int kArrivalDrawColumn = 1;  // ri, -Ln(ri), gap
constexpr int kArrivalTimeColumn = 4;
constexpr int kServiceDrawColumn = 5;  // ri, -Ln(ri), service time (random service only)
constexpr int kStopBlankColumns = 4;   // the empty texts after " СТОП "
constexpr int kGeneratedRange = 10000;
constexpr double kGeneratedStep = 0.0001;

constexpr std::string_view kMark = "1";
constexpr std::string_view kNoMark = "#";

// The floating-point traps of the arithmetic: a result that is not finite is looked at only
// then, so the usual case costs one test per operation.
[[noreturn, gnu::cold]] void TrapResult(double result, double a, double b)
{
    if (std::isnan(result) && !std::isnan(a) && !std::isnan(b))
        ThrowInvalidOp();  // 0 x INF, INF - INF, INF / INF
    if (std::isinf(result) && std::isfinite(a) && std::isfinite(b))
        ThrowOverflow();
    throw std::logic_error("TrapResult called for a result that passes");
}

inline bool Passes(double result, double a, double b)
{
    if (std::isfinite(result)) [[likely]]
        return true;
    // Infinities and not-a-number values that come in go on silently.
    if (std::isnan(result))
        return std::isnan(a) || std::isnan(b);
    return !(std::isfinite(a) && std::isfinite(b));
}

inline double Sum(double a, double b)
{
    const double result = a + b;
    if (!Passes(result, a, b)) [[unlikely]]
        TrapResult(result, a, b);
    return result;
}

inline double Product(double a, double b)
{
    const double result = a * b;
    if (!Passes(result, a, b)) [[unlikely]]
        TrapResult(result, a, b);
    return result;
}

inline double Quotient(double a, double b)
{
    if (b == 0.0 && !std::isnan(a)) [[unlikely]] {
        if (a == 0.0)
            ThrowInvalidOp();
        if (std::isfinite(a))
            ThrowZeroDivide();
    }
    const double result = a / b;
    if (!Passes(result, a, b)) [[unlikely]]
        TrapResult(result, a, b);
    return result;
}

// A comparison of times: a not-a-number operand is an invalid operation.
inline bool Less(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) [[unlikely]]
        ThrowInvalidOp();
    return a < b;
}

// Writes the texts of a run into the table, formatting into a buffer on the stack; the
// separator is read at every conversion.
class CellWriter {
public:
    CellWriter(TableStore& table, const char* separator) : table_(table), separator_(separator) {}

    void Text(int column, int row, std::string_view text) { table_.SetCell(column, row, text); }
    void Word(int column, int row, TableStore::Word word) { table_.SetCell(column, row, word); }
    void Integer(int column, int row, std::int32_t value)
    {
        char buffer[kNumberTextCapacity];
        table_.SetCell(column, row, {buffer, IntToStrTo(buffer, value)});
    }
    void Real(int column, int row, double value)
    {
        char buffer[kNumberTextCapacity];
        table_.SetCell(column, row, {buffer, FormatFloatTo(buffer, value, *separator_)});
    }
    char Separator() const { return *separator_; }

private:
    TableStore& table_;
    const char* separator_;
};

// A cell text kept beside a number: at most seven bytes, the most a table cell holds inline,
// or none when it was longer (it is then made afresh).
struct KeptText {
    static constexpr std::uint8_t kNone = 0xFF;
    static constexpr std::uint8_t kAbsent = 0xFE;  // not worked out yet
    std::uint8_t size = kNone;
    char bytes[7];

    void Keep(const char* text, std::size_t length)
    {
        if (length > sizeof bytes) {
            size = kNone;
            return;
        }
        std::copy(text, text + length, bytes);
        size = static_cast<std::uint8_t>(length);
    }
    bool Kept() const { return size <= sizeof bytes; }
    bool Absent() const { return size == kAbsent; }
    std::string_view View() const { return {bytes, size}; }
};

// Writes a kept text, or the value's text afresh when none was kept.
inline void PutKept(CellWriter& cells, int column, int row, const KeptText& text, double value)
{
    if (text.Kept()) [[likely]]
        cells.Text(column, row, text.View());
    else
        cells.Real(column, row, value);
}

// One kind of draw: the gap from the arrival rate, or the service time from the service rate.
enum class DrawKind { Arrival = 0, Service = 1 };
struct Scale {
    DrawKind kind;
    double rate;
    std::uint64_t rateBits;  // tells the rates apart exactly, the two zeros included
};

// The three cells of a draw and its scaled value, from a number ri however it was obtained.
double WorkOutDraw(double ri, const Scale& scale, int column, int row, CellWriter& cells,
                   ReportSink& reports)
{
    cells.Real(column, row, ri);
    const double m = MinusLn(ri, reports);
    cells.Real(column + 1, row, m);
    // The reciprocal of the rate first, then times -Ln(ri).
    const double value = Product(Quotient(1.0, scale.rate), m);
    cells.Real(column + 2, row, value);
    return value;
}

// What draws of numbers given by hand keep of the numbers they met. Typed numbers repeat: a
// file of two million numbers with four decimals holds at most 10 000 distinct ones. So, as for
// generated numbers, -Ln(ri), the scaled values and the texts are worked out with the very same
// functions the first time a number comes and kept, found again by the exact bits of ri. One
// entry per number serves both kinds of draw and fills one cache line. The table is
// open-addressed and kept at most half full, so that a search ends after a probe or two; a new
// separator or rate, or a table grown half full, empties it. Only positive numbers are kept: a
// zero or a negative number is reported at every draw.
class KeptTypedNumbers {
public:
    struct alignas(64) Entry {
        std::uint64_t riBits;  // 0 for a free entry: no positive number has these bits
        double m;
        double scaled[2];  // by DrawKind
        KeptText riText;
        KeptText mText;
        KeptText scaledText[2];  // Absent() until a draw of that kind met the number
    };
    static_assert(sizeof(Entry) == 64);

    static constexpr int kSizeShift = 15;  // 32 768 entries, 2 MiB
    static constexpr std::size_t kSize = std::size_t{1} << kSizeShift;
    static constexpr std::size_t kMaxLive = kSize / 2;

    // Asks the processor to bring in the entry where a search for ri would begin.
    void Prefetch(double ri) const { __builtin_prefetch(&entries_[Home(ri)]); }

    // The entry of ri > 0 for this separator and rate, met before (`found`) or new, with its
    // scaled texts absent.
    Entry& Find(int kind, double ri, char separator, std::uint64_t rateBits, bool& found)
    {
        if (separator_ != separator || rateBits_[kind] != rateBits) [[unlikely]] {
            Empty();
            separator_ = separator;
            rateBits_[kind] = rateBits;
        }
        const auto riBits = std::bit_cast<std::uint64_t>(ri);
        for (std::size_t at = Home(ri);; at = (at + 1) & (kSize - 1)) {
            Entry& entry = entries_[at];
            if (entry.riBits == riBits) {
                found = true;
                return entry;
            }
            if (entry.riBits == 0) {
                if (live_ == kMaxLive) [[unlikely]] {
                    Empty();
                    return Find(kind, ri, separator, rateBits, found);
                }
                ++live_;
                entry.riBits = riBits;
                entry.scaledText[0].size = entry.scaledText[1].size = KeptText::kAbsent;
                found = false;
                return entry;
            }
        }
    }

    static KeptTypedNumbers& ForThisThread()
    {
        thread_local std::unique_ptr<KeptTypedNumbers> kept;
        if (!kept) [[unlikely]]
            kept = std::make_unique<KeptTypedNumbers>();
        return *kept;
    }

private:
    // Fibonacci hashing spreads the bits of nearby doubles over the whole table.
    static std::size_t Home(double ri)
    {
        constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>((std::bit_cast<std::uint64_t>(ri) * kGoldenRatio) >>
                                        (64 - kSizeShift));
    }

    void Empty()
    {
        std::fill(entries_.begin(), entries_.end(), Entry{});
        live_ = 0;
    }

    std::array<Entry, kSize> entries_{};
    std::size_t live_ = 0;
    char separator_ = 0;
    std::uint64_t rateBits_[2] = {};
};

// Numbers given by hand: every draw waits for the user through the number source.
class ManualNumbers {
    // Four requests ahead with random service: time enough for an entry to come from memory.
    static constexpr int kPrefetchAhead = 8;

public:
    ManualNumbers(NumberSource& source, CellWriter& cells, ReportSink& reports)
        : source_(source), cells_(cells), reports_(reports)
    {
    }

    // False when the user has closed the dialog.
    bool Draw(const Scale& scale, bool showDialog, int column, int row, double& value)
    {
        const DrawnNumber ri = source_.Draw(showDialog);
        if (!ri)
            return false;
        if (!(*ri > 0.0)) [[unlikely]] {  // zero, negative or NAN: worked out every time
            value = WorkOutDraw(*ri, scale, column, row, cells_, reports_);
            return true;
        }
        KeptTypedNumbers& kept = KeptTypedNumbers::ForThisThread();
        // The entries of a file's distinct numbers fill more cache than the table streaming
        // past leaves them, so a search would mostly wait for memory. A source that holds the
        // numbers ahead lets their entries come in while this one and the next few are worked
        // out.
        if (const DrawnNumber upcoming = source_.Upcoming(kPrefetchAhead);
            upcoming && *upcoming > 0.0)
            kept.Prefetch(*upcoming);
        // Looked up after the wait: the separator may have changed during it.
        const char separator = cells_.Separator();
        const int kind = static_cast<int>(scale.kind);
        bool found = false;
        KeptTypedNumbers::Entry& entry = kept.Find(kind, *ri, separator, scale.rateBits, found);
        if (!found) [[unlikely]] {
            // The first meeting: the number's own part, as WorkOutDraw works it out.
            char buffer[kNumberTextCapacity];
            entry.riText.Keep(buffer, FormatFloatTo(buffer, *ri, separator));
            entry.m = MinusLn(*ri, reports_);  // ri > 0: nothing to report
            entry.mText.Keep(buffer, FormatFloatTo(buffer, entry.m, separator));
        }
        PutKept(cells_, column, row, entry.riText, *ri);
        PutKept(cells_, column + 1, row, entry.mText, entry.m);
        KeptText& scaledText = entry.scaledText[kind];
        if (scaledText.Absent()) [[unlikely]] {
            // The first draw of this kind: a trap here ends the run with the part still absent.
            const double scaled = Product(Quotient(1.0, scale.rate), entry.m);
            char buffer[kNumberTextCapacity];
            entry.scaled[kind] = scaled;
            scaledText.Keep(buffer, FormatFloatTo(buffer, scaled, separator));
        }
        value = entry.scaled[kind];
        PutKept(cells_, column + 2, row, scaledText, value);
        return true;
    }

private:
    NumberSource& source_;
    CellWriter& cells_;
    ReportSink& reports_;
};

// What generated draws keep of the numbers they met. Only 10 000 numbers can come up, so
// -Ln(ri), the gap, the service time and their texts are worked out with the very same
// functions the first time a number is drawn and kept: the texts of ri and -Ln(ri) for a
// separator, the scaled values for a separator and a rate. An entry's part counts only while
// its generation is that of the table, so a new separator or rate drops a whole part at once.
// Kept for the thread, since a window user repeats runs with the same rates; one entry fills
// one cache line.
class KeptNumbers {
public:
    using Text = KeptText;
    struct alignas(64) Entry {
        double m;
        double scaled[2];  // by DrawKind: the gap, the service time
        std::uint16_t numberGeneration;
        std::uint16_t scaledGeneration[2];
        Text riText;
        Text mText;
        Text scaledText[2];
    };
    static_assert(sizeof(Entry) == 64);

    std::array<Entry, kGeneratedRange> entries{};

    // The generations current for this separator, and this rate of the kind of draw.
    std::uint16_t NumberGeneration(char separator)
    {
        if (numberKey_.separator != separator) [[unlikely]]
            Renew(numberKey_, separator, 0);
        return numberKey_.generation;
    }
    std::uint16_t ScaledGeneration(int kind, char separator, std::uint64_t rateBits)
    {
        Key& key = scaledKey_[kind];
        if (key.separator != separator || key.rateBits != rateBits) [[unlikely]]
            Renew(key, separator, rateBits);
        return key.generation;
    }

    static KeptNumbers& ForThisThread()
    {
        thread_local std::unique_ptr<KeptNumbers> kept;
        if (!kept) [[unlikely]]
            kept = std::make_unique<KeptNumbers>();
        return *kept;
    }

private:
    struct Key {
        std::uint16_t generation = 1;
        char separator = 0;
        std::uint64_t rateBits = 0;
    };

    void Renew(Key& key, char separator, std::uint64_t rateBits)
    {
        key.separator = separator;
        key.rateBits = rateBits;
        if (++key.generation == 0) {  // the generations went round: forget everything
            entries = {};
            numberKey_ = Key{};
            scaledKey_[0] = scaledKey_[1] = Key{};
            key.separator = separator;
            key.rateBits = rateBits;
        }
    }

    Key numberKey_;
    Key scaledKey_[2];
};

// Generated numbers, drawn straight from the generator. A zero is worked out afresh every
// time, since the logarithm reports it at each draw.
class GeneratedNumbers {
    static constexpr int kPrefetchAhead = 4;

public:
    GeneratedNumbers(Generator& generator, CellWriter& cells, ReportSink& reports)
        : generator_(generator), cells_(cells), reports_(reports)
    {
    }

    bool Draw(const Scale& scale, bool /*showDialog*/, int column, int row, double& value)
    {
        const int index = generator_.NextIndex();
        if (index == 0) [[unlikely]] {
            value = WorkOutDraw(index * kGeneratedStep, scale, column, row, cells_, reports_);
            return true;
        }
        // Looked up at every draw: the separator may change while a report is shown.
        KeptNumbers& kept = KeptNumbers::ForThisThread();
        // The entries of the 10 000 numbers fill more cache than the table streaming past
        // leaves them: the entry of a draw a few ahead is fetched while this one is worked out.
        __builtin_prefetch(&kept.entries[generator_.PeekIndex<kPrefetchAhead>()]);
        const char separator = cells_.Separator();
        KeptNumbers::Entry& entry = kept.entries[index];

        const std::uint16_t numberGeneration = kept.NumberGeneration(separator);
        if (entry.numberGeneration != numberGeneration) [[unlikely]] {
            char buffer[kNumberTextCapacity];
            const double ri = index * kGeneratedStep;
            entry.riText.Keep(buffer, FormatFloatTo(buffer, ri, separator));
            entry.m = MinusLn(ri, reports_);  // ri > 0: nothing to report
            entry.mText.Keep(buffer, FormatFloatTo(buffer, entry.m, separator));
            entry.numberGeneration = numberGeneration;
        }
        Put(column, row, entry.riText, index * kGeneratedStep);
        Put(column + 1, row, entry.mText, entry.m);

        const int kind = static_cast<int>(scale.kind);
        const std::uint16_t scaledGeneration =
            kept.ScaledGeneration(kind, separator, scale.rateBits);
        if (entry.scaledGeneration[kind] != scaledGeneration) [[unlikely]] {
            // The reciprocal first, then times -Ln(ri); a trap here ends the run as it would
            // with nothing kept.
            const double scaled = Product(Quotient(1.0, scale.rate), entry.m);
            char buffer[kNumberTextCapacity];
            entry.scaled[kind] = scaled;
            entry.scaledText[kind].Keep(buffer, FormatFloatTo(buffer, scaled, separator));
            entry.scaledGeneration[kind] = scaledGeneration;
        }
        value = entry.scaled[kind];
        Put(column + 2, row, entry.scaledText[kind], value);
        return true;
    }

private:
    void Put(int column, int row, const KeptText& text, double value)
    {
        PutKept(cells_, column, row, text, value);
    }

    Generator& generator_;
    CellWriter& cells_;
    ReportSink& reports_;
};

// The parameters of a run as converted at its start.
struct Settings {
    int channels = 0;
    double totalTime = 0;
    Scale arrival{DrawKind::Arrival, 0, 0};
    bool randomService = false;
    double fixedServiceTime = 0;
    Scale service{DrawKind::Service, 0, 0};
    int firstChannelColumn = 0;
};

constexpr int kRowsPrefetched = 16;

// The requests of a run, from the first one to the end steps, once the table is prepared.
template <class Numbers>
RunOutcome WorkOutRequests(const Settings& settings, RunEnvironment& environment,
                           CellWriter& cells, Numbers& numbers)
{
    TableStore& table = *environment.table;
    const int channels = settings.channels;
    const int first = settings.firstChannelColumn;
    const int servedColumn = first + channels;
    const int refusedColumn = servedColumn + 1;
    const int columnCount = refusedColumn + 1;
    const std::int64_t limit = environment.maxRequests.value_or(0);

    RunOutcome outcome;
    auto finish = [&](RunEnd end) {
        outcome.end = end;
        environment.frame->FinishRun(outcome.served, outcome.refused);
        return outcome;
    };

    std::array<double, kMaxChannels> endTimes{};
    std::array<bool, kMaxChannels> isFree{};

    // Request 1 arrives at time 0 without a draw and is always served by channel 1.
    std::int32_t k = 1;
    cells.Integer(kRequestColumn, 0, k);
    {
        char buffer[kNumberTextCapacity];
        cells.Text(kArrivalTimeColumn, 0, {buffer, FloatToStrTo(buffer, 0.0, cells.Separator())});
    }
    double serviceTime = settings.fixedServiceTime;
    if (settings.randomService &&
        !numbers.Draw(settings.service, true, kServiceDrawColumn, 0, serviceTime))
        return finish(RunEnd::Abandoned);
    endTimes[0] = Sum(0.0, serviceTime);
    cells.Real(first, 0, endTimes[0]);
    ++outcome.served;
    if (environment.maxRequests && k >= limit)
        return finish(RunEnd::Limit);

    double arrival = 0;
    for (;;) {
        if (k == std::numeric_limits<std::int32_t>::max())
            throw Exception("Too many requests for one run (" + IntToStr(k) + ")");
        ++k;
        const int row = k - 1;
        // Eight slots share a cache line: the lines of a few rows ahead are asked for once per
        // line, so that the row's first writes do not wait for memory.
        if ((row & 7) == 0)
            table.PrefetchRow(row + kRowsPrefetched);
        cells.Integer(kRequestColumn, row, k);

        double gap = 0;
        if (!numbers.Draw(settings.arrival, true, kArrivalDrawColumn, row, gap))
            return finish(RunEnd::Abandoned);
        arrival = Sum(arrival, gap);
        cells.Real(kArrivalTimeColumn, row, arrival);

        serviceTime = settings.fixedServiceTime;
        if (settings.randomService &&
            !numbers.Draw(settings.service, false, kServiceDrawColumn, row, serviceTime))
            return finish(RunEnd::Abandoned);
        const double prospectiveEnd = Sum(arrival, serviceTime);

        // A channel that finishes exactly at the arrival is still busy.
        for (int n = 0; n < channels; ++n)
            isFree[n] = Less(endTimes[n], arrival);

        table.SetRowCount(table.RowCount() + 1);

        if (Less(settings.totalTime, arrival)) {
            cells.Word(first, row, TableStore::Word::Stop);
            for (int c = first + 1; c <= first + kStopBlankColumns && c < columnCount; ++c)
                cells.Text(c, row, {});
            return finish(RunEnd::Stop);
        }

        for (int n = 0; n < channels; ++n)
            cells.Word(first + n, row, isFree[n] ? TableStore::Word::Free : TableStore::Word::Busy);

        int chosen = 0;
        while (chosen < channels && !isFree[chosen])
            ++chosen;
        if (chosen < channels) {
            endTimes[chosen] = prospectiveEnd;
            cells.Real(first + chosen, row, prospectiveEnd);
            cells.Text(servedColumn, row, kMark);
            ++outcome.served;
            cells.Text(refusedColumn, row, kNoMark);
        } else {
            cells.Text(refusedColumn, row, kMark);
            ++outcome.refused;
            cells.Text(servedColumn, row, kNoMark);
        }
        if (environment.maxRequests && k >= limit)
            return finish(RunEnd::Limit);
    }
}

}  // namespace

RunOutcome RunModel(const RunParameters& parameters, RunEnvironment& environment)
{
    if (!environment.table || !environment.frame || !environment.generator ||
        !environment.reports || !environment.decimalSeparator || !environment.clock ||
        (parameters.manualRndNumbers && !environment.manual))
        throw std::invalid_argument("RunModel: the run environment is incomplete");
    const char* separator = environment.decimalSeparator;

    Settings settings;
    settings.channels = StrToInt(parameters.numberOfChannel);
    // The channel end times have room for kMaxChannels; the start button refuses any other
    // count, and a caller that skips its checks gets the same refusal as an error.
    if (const auto refusal = CheckChannelLimit(settings.channels))
        throw Exception(*refusal);
    environment.frame->EchoChannelCount(IntToStr(settings.channels));

    settings.totalTime = StrToFloat(parameters.totalTimeOfService, *separator);
    environment.frame->EchoTotalTime(FloatToStr(settings.totalTime, *separator));

    settings.arrival.rate = StrToFloat(parameters.lambdaOfComing, *separator);
    settings.arrival.rateBits = std::bit_cast<std::uint64_t>(settings.arrival.rate);
    settings.randomService = !parameters.ted;
    if (parameters.ted) {
        settings.fixedServiceTime = StrToFloat(parameters.timeOfServicingEachDemand, *separator);
        settings.firstChannelColumn = kFirstChannelColumnFixed;
    } else {
        settings.service.rate = StrToFloat(parameters.lambdaOfServicing, *separator);
        settings.service.rateBits = std::bit_cast<std::uint64_t>(settings.service.rate);
        settings.firstChannelColumn = kFirstChannelColumnRandom;
    }

    // A confirmation or a closing made before this run must not count in it.
    if (parameters.manualRndNumbers)
        environment.manual->BeginRun();
    environment.generator->Seed(environment.clock());

    TableStore& table = *environment.table;
    table.SetRowCount(1);
    table.SetColumnCount(settings.firstChannelColumn + settings.channels + 2);
    environment.frame->PrepareTable(settings.channels, settings.randomService);

    CellWriter cells(table, separator);
    if (parameters.manualRndNumbers) {
        ManualNumbers numbers(*environment.manual, cells, *environment.reports);
        return WorkOutRequests(settings, environment, cells, numbers);
    }
    GeneratedNumbers numbers(*environment.generator, cells, *environment.reports);
    return WorkOutRequests(settings, environment, cells, numbers);
}
