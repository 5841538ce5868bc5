// Replications: the runs of each channel count handed out in blocks of rounds of 100 to threads
// started once per job, each worked out by the generated run's own loop (or, where that loop
// does not apply, by RunModel into a sink that keeps no rows), observed after the warm-up, and
// folded in order.
#include "Replications.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Errors.h"
#include "GeneratedRun.h"
#include "LawRun.h"
#include "LossTheory.h"
#include "NumberText.h"
#include "Random.h"
#include "Records.h"
#include "Run.h"
#include "RunObserver.h"
#include "Threads.h"

namespace {

// How often the calling thread tells the progress.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// A stop is looked at once per this many requests of a run (a power of two).
constexpr std::int32_t kStopCheckRequests = 4096;
// Mean service times in the automatic warm-up.
constexpr double kWarmUpServiceTimes = 3;
// The processors' cache line: what one thread writes often is kept off the lines others read.
constexpr std::size_t kCacheLine = 64;

// The sink of a run of the model that keeps no rows: one record, handed out again for every
// request, told to the observer as each record closes.
class ObserverSink final : public RecordSink {
public:
    ObserverSink(RunObserver& observer, const std::atomic<bool>& stop)
        : observer_(observer), stop_(stop)
    {
    }

    void Begin() { cut_ = false; }

    void Start(const TableShape& shape) override { randomService_ = shape.randomService; }

    RequestRecord& Open(std::int32_t number) override
    {
        if ((number & (kStopCheckRequests - 1)) == 0 && stop_.load(std::memory_order_relaxed))
            [[unlikely]]
            throw RunStopped{};
        // Only what the run may leave as it is, or reads before it writes: the busy set that
        // it adds to, the taking channel, how far the row got.
        record_.busy[0] = record_.busy[1] = 0;
        record_.channel = RequestRecord::kNoChannel;
        record_.reached = Reached::Number;
        record_.number = number;
        return record_;
    }

    void Close(RequestRecord& record) noexcept override
    {
        if (cut_)
            return;  // only the first draw of 0 cuts; the rest of the run is not seen
        // Request 1 arrives without a draw; a fixed service time has none either.
        const bool arrivalZero =
            record.number > 1 && record.reached >= Reached::ArrivalRi && record.draws[0].ri == 0;
        const bool serviceZero =
            randomService_ && record.reached >= Reached::ServiceRi && record.draws[1].ri == 0;
        if (arrivalZero || serviceZero) [[unlikely]] {
            cut_ = true;
            observer_.Cut();
            return;
        }
        // The stop row, and a request that an error cut short, are never counted.
        if (record.reached != Reached::Worked)
            return;
        observer_.Arrive(record.arrival);
        if (record.Served())
            observer_.Take(record.channel, record.arrival, record.end);
        else
            observer_.Refuse(record.arrival);
    }

    // After a run that reached its stop row.
    void Finish()
    {
        if (!cut_)
            observer_.Stop();
    }

private:
    RunObserver& observer_;
    const std::atomic<bool>& stop_;
    bool randomService_ = true;
    bool cut_ = false;
    RequestRecord record_;
};

// What the runs of one channel count share: read only while they go.
struct CountPlan {
    RunParameters parameters;  // the channel text of this count
    int channels = 0;
    const ReplicationSettings* settings = nullptr;
    const GeneratedRunPlan* generated = nullptr;                  // absent: through the model
    const std::array<double, kTransientPoints>* times = nullptr;  // with the transient
    const ServiceSampler* law = nullptr;  // a law of its own draws: SimulateLawRun
    bool states = true;                   // the time in each state followed
    std::optional<double> sweptValue;
};

// A run under a law of its own told to the observer, the stop looked at now and then.
class LawEvents {
public:
    LawEvents(RunObserver& observer, const std::atomic<bool>& stop)
        : observer_(observer), stop_(stop)
    {
    }
    void Take(int channel, double arrival, double end)
    {
        Look();
        observer_.Take(channel, arrival, end);
    }
    void Refused(double arrival)
    {
        Look();
        observer_.Refuse(arrival);
    }

private:
    void Look()
    {
        if ((++told_ & (kStopCheckRequests - 1)) == 0 && stop_.load(std::memory_order_relaxed))
            [[unlikely]]
            throw RunStopped{};
    }
    RunObserver& observer_;
    const std::atomic<bool>& stop_;
    std::int32_t told_ = 0;
};

// One thread's means of making runs of any channel count; nothing in it allocates once it is
// made.
class Runner {
public:
    Runner(char separator, const std::atomic<bool>& stop)
        : separator_(separator), stop_(stop), sink_(observer_, stop)
    {
        environment_.records = &sink_;
        environment_.frame = &frame_;
        environment_.generator = &generator_;
        environment_.reports = &frame_;
        environment_.decimalSeparator = &separator_;
        environment_.clock = [this] { return seed_; };
    }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // The run's figures go straight to `figures`.
    void Run(const CountPlan& plan, std::int64_t seed, TransientMarks* marks, RunFigures& figures)
    {
        observer_.TrackStates(plan.states ? &states_ : nullptr);
        observer_.Begin(plan.settings->totalTime, plan.settings->warmUp, plan.channels,
                        marks ? plan.times : nullptr, marks, &figures);
        if (plan.law) {
            generator_.Seed(seed);
            LawEvents events(observer_, stop_);
            const LawRunSettings run{plan.channels, plan.settings->totalTime,
                                     plan.settings->arrivalRate};
            if (SimulateLawRun(run, *plan.law, generator_, events).cut)
                observer_.Cut();
            else
                observer_.Stop();
        } else if (plan.generated) {
            RunGenerated(*plan.generated, plan.channels, seed, observer_, marks != nullptr, stop_);
        } else {
            seed_ = seed;
            sink_.Begin();
            RunModel(plan.parameters, environment_);
            sink_.Finish();
        }
    }

    // Room for a round of runs that nobody keeps: summed, then forgotten.
    std::span<RunFigures> Round() { return round_; }
    // The time in each state of the run made last.
    std::span<const double> States() const { return states_.Times(); }

private:
    StateTimes states_;
    std::array<RunFigures, kReplicationRound> round_;
    char separator_;
    const std::atomic<bool>& stop_;
    std::int64_t seed_ = 0;
    RunObserver observer_;
    ObserverSink sink_;
    SilentFrame frame_;
    Generator generator_;
    RunEnvironment environment_;
};

// A law that draws its own service times (not the window's run).
bool OwnDraws(const std::optional<ServiceLaw>& law)
{
    return law && law->kind != ServiceLawKind::Exponential && law->kind != ServiceLawKind::Fixed;
}

// The mean service time of the fields: 1 / mu, or s.
double MeanOfFields(const ReplicationSettings& settings)
{
    return settings.fixedService ? settings.serviceTime : 1.0 / settings.serviceRate;
}

// The texts of one point converted as a run reads them, with the law's load and warm-up.
ReplicationSettings ConvertPoint(const ReplicationJob& job, const RunParameters& parameters)
{
    ReplicationSettings settings = ConvertReplicationSettings(parameters, job.decimalSeparator);
    if (job.serviceLaw) {
        const ServiceLawKind kind = job.serviceLaw->kind;
        if ((kind == ServiceLawKind::Exponential && settings.fixedService) ||
            (kind == ServiceLawKind::Fixed && !settings.fixedService))
            throw std::invalid_argument("RunReplications: the law and the fixed service disagree");
        if (OwnDraws(job.serviceLaw)) {
            settings.load =
                settings.arrivalRate * ServiceMean(*job.serviceLaw, MeanOfFields(settings));
            settings.warmUp = AutomaticWarmUp(settings, *job.serviceLaw);
        }
    }
    if (job.warmUp) {
        if (!(*job.warmUp >= 0 && *job.warmUp < settings.totalTime))
            throw std::invalid_argument("RunReplications: the warm-up is outside [0, T)");
        settings.warmUp = *job.warmUp;
    }
    return settings;
}

bool SweepsChannels(const ReplicationJob& job)
{
    return job.sweep ||
           (job.parameterSweep && job.parameterSweep->parameter == SweepParameter::Channels);
}

void CheckJob(const ReplicationJob& job)
{
    if (job.replications < 1 || job.jobs < 1 || job.parameters.manualRndNumbers)
        throw std::invalid_argument(
            "RunReplications: K or the threads below 1, or numbers by hand");
    if (job.sweep && (job.sweep->first < 1 || job.sweep->first > job.sweep->last ||
                      job.sweep->last > kMaxChannels))
        throw std::invalid_argument("RunReplications: a channel range outside 1 to 100");
    if (job.precision && !(*job.precision > 0 && *job.precision < 1))
        throw std::invalid_argument("RunReplications: a precision outside (0, 1)");
    if (job.parameterSweep) {
        const Sweep& sweep = *job.parameterSweep;
        if (job.sweep || sweep.points.empty() ||
            sweep.points.size() > static_cast<std::size_t>(kMaxSweepPoints))
            throw std::invalid_argument("RunReplications: two sweeps, or a sweep of no points");
        for (const double value : sweep.points) {
            const bool bad =
                sweep.parameter == SweepParameter::Channels
                    ? !(value >= 1 && value <= kMaxChannels && value == std::floor(value))
                    : !(value > 0 && std::isfinite(value));
            if (bad)
                throw std::invalid_argument("RunReplications: a swept value out of range");
        }
    }
}

// One point of the job: a channel count, or a value of the swept parameter.
struct JobPoint {
    RunParameters parameters;  // the texts its runs read
    int channels = 0;
    ReplicationSettings settings;
    std::optional<double> sweptValue;  // a parameter other than the channels
};

// The points in order, their texts converted before any run.
std::vector<JobPoint> PointsOf(const ReplicationJob& job)
{
    std::vector<JobPoint> points;
    if (job.parameterSweep && !SweepsChannels(job)) {
        const Sweep& sweep = *job.parameterSweep;
        for (const double value : sweep.points) {
            JobPoint point;
            point.parameters =
                WithSweptText(job.parameters, sweep.parameter, value, job.decimalSeparator);
            if (points.empty()) {
                if (const auto refusal =
                        CheckChannelLimit(StrToInt(point.parameters.numberOfChannel)))
                    throw Exception(*refusal);
            }
            point.channels = StrToInt(point.parameters.numberOfChannel);
            point.settings = ConvertPoint(job, point.parameters);
            point.sweptValue = SweptValueAsRead(sweep.parameter, value, job.decimalSeparator);
            points.push_back(std::move(point));
        }
        return points;
    }
    std::vector<int> counts;
    if (job.sweep) {
        for (int channels = job.sweep->first; channels <= job.sweep->last; ++channels)
            counts.push_back(channels);
    } else if (job.parameterSweep) {
        for (const double value : job.parameterSweep->points)
            counts.push_back(static_cast<int>(value));
    } else {
        const int channels = StrToInt(job.parameters.numberOfChannel);
        if (const auto refusal = CheckChannelLimit(channels))
            throw Exception(*refusal);
        counts.push_back(channels);
    }
    const ReplicationSettings settings = ConvertPoint(job, job.parameters);
    for (const int channels : counts) {
        JobPoint point;
        point.parameters = job.parameters;
        if (SweepsChannels(job))
            point.parameters.numberOfChannel = IntToStr(channels);
        point.channels = channels;
        point.settings = settings;
        points.push_back(std::move(point));
    }
    return points;
}

// What the runs of a point need beyond its texts, made once for the points that share their
// settings, or when the group of a swept point starts.
struct PointMeans {
    std::unique_ptr<GeneratedRunPlan> generated;
    std::optional<ServiceSampler> law;
    std::array<double, kTransientPoints> times{};
};

std::unique_ptr<PointMeans> MeansOf(const ReplicationJob& job, const ReplicationSettings& settings)
{
    auto means = std::make_unique<PointMeans>();
    means->times = TransientTimes(settings.totalTime);
    if (OwnDraws(job.serviceLaw)) {
        means->law.emplace(*job.serviceLaw, MeanOfFields(settings));
    } else {
        means->generated = GeneratedRunPlan::For(settings.totalTime, settings.warmUp,
                                                 settings.arrivalRate, settings.fixedService,
                                                 settings.serviceRate, settings.serviceTime);
    }
    return means;
}

static_assert(kSummaryRound == kReplicationRound, "a round is summed where it is made");

// The state times of a round's runs summed about its first run observed, as a
// ShiftedRatioSums of each state would sum them, with the same bits: the runs' observed time is
// the y of every state, so its part is summed once, and the x parts of all states go in one
// loop without a branch.
class StateRoundSums {
public:
    // Room for `rounds` rounds of N + 1 states.
    void Resize(std::int64_t rounds, int channels)
    {
        states_ = static_cast<std::size_t>(channels) + 1;
        shared_.resize(static_cast<std::size_t>(rounds));
        sums_.resize(static_cast<std::size_t>(rounds) * kParts * states_);
    }

    // One run's Times() into `round`. A run observed over no time tells nothing of shares.
    void Add(std::int64_t round, std::span<const double> times)
    {
        const std::size_t n = states_;
        double observed = 0;
        for (std::size_t k = 0; k < n; ++k)
            observed += times[k];
        if (!(observed > 0))
            return;
        Shared& shared = shared_[static_cast<std::size_t>(round)];
        double* x0 = sums_.data() + static_cast<std::size_t>(round) * kParts * n;
        double* dx = x0 + n;
        double* xx = dx + n;
        double* xy = xx + n;
        if (shared.count == 0) {
            shared.y0 = observed;
            std::copy_n(times.begin(), n, x0);
        }
        ++shared.count;
        const double dy = observed - shared.y0;
        shared.dy += dy;
        shared.yy += dy * dy;
        const double* x = times.data();
        for (std::size_t k = 0; k < n; ++k) {
            const double d = x[k] - x0[k];
            dx[k] += d;
            xx[k] += d * d;
            xy[k] += d * dy;
        }
    }

    // State k's sums of `round`.
    RatioAccumulator Accumulator(std::int64_t round, std::size_t k) const
    {
        const Shared& shared = shared_[static_cast<std::size_t>(round)];
        const double* x0 = sums_.data() + static_cast<std::size_t>(round) * kParts * states_;
        const std::size_t n = states_;
        return RatioAccumulator::FromShiftedSums(shared.count, x0[k], shared.y0, x0[n + k],
                                                 shared.dy, x0[2 * n + k], x0[3 * n + k],
                                                 shared.yy);
    }

private:
    // Of each state: x0, then the sums of d, d^2 and d e.
    static constexpr std::size_t kParts = 4;
    // Of every state alike: the runs, y0, the sums of e and e^2.
    struct Shared {
        std::int64_t count = 0;
        double y0 = 0;
        double dy = 0;
        double yy = 0;
    };
    std::size_t states_ = 0;
    std::vector<Shared> shared_;
    std::vector<double> sums_;
};

// The runs of one channel count: run i at index i, the sums and the transient of each round.
class CountWork {
public:
    // `runs` is the room for the runs when they are kept (`keep`: the caller sees them), kept
    // from a count done before: every run is written before it is read, so a room used once is
    // not cleared again.
    CountWork(CountPlan plan, const ReplicationJob& job, bool keep, std::vector<RunFigures>& runs)
        : plan_(std::move(plan)),
          job_(job),
          keep_(keep),
          runs_(runs),
          sums_(static_cast<std::size_t>(Rounds())),
          tallies_(job.transient ? static_cast<std::size_t>(Rounds()) : 0),
          firstFailure_(job.replications)
    {
        if (keep)
            runs_.resize(static_cast<std::size_t>(job.replications));
        if (plan_.states)
            states_.Resize(Rounds(), plan_.channels);
    }

    std::int64_t Rounds() const
    {
        return (job_.replications + kReplicationRound - 1) / kReplicationRound;
    }
    const CountPlan& Plan() const { return plan_; }

    // Makes the runs of `round` and sums them; false when the job is stopped.
    bool MakeRound(Runner& runner, std::int64_t round, const std::atomic<bool>& stop)
    {
        const std::int64_t first = round * kReplicationRound;
        const std::int64_t last = std::min(first + kReplicationRound, job_.replications);
        if (first > firstFailure_.load(std::memory_order_relaxed))
            return !stop.load(std::memory_order_relaxed);  // not needed: a run before failed
        TransientMarks marks;
        TransientMarks* transient = job_.transient ? &marks : nullptr;
        // Kept for the caller, or only summed.
        const std::span<RunFigures> made =
            keep_ ? std::span<RunFigures>(runs_).subspan(static_cast<std::size_t>(first),
                                                         static_cast<std::size_t>(last - first))
                  : runner.Round().first(static_cast<std::size_t>(last - first));
        for (std::int64_t index = first; index < last; ++index) {
            try {
                runner.Run(plan_, ReplicationSeed(job_.firstSeed, index), transient,
                           made[static_cast<std::size_t>(index - first)]);
                if (plan_.states)
                    states_.Add(round, runner.States());
            } catch (const RunStopped&) {
                return false;
            } catch (...) {
                Fail(index, std::current_exception());
                return true;
            }
        }
        const auto at = static_cast<std::size_t>(round);
        sums_[at] = SumRound(made);
        if (transient)
            tallies_[at] = marks.Tally();
        done_.fetch_add(last - first, std::memory_order_relaxed);
        return true;
    }

    void Fail(std::int64_t index, std::exception_ptr error)
    {
        const std::lock_guard lock(failureMutex_);
        if (index < firstFailure_.load(std::memory_order_relaxed)) {
            firstFailure_.store(index, std::memory_order_relaxed);
            failure_ = std::move(error);
        }
    }

    std::int64_t Done() const { return done_.load(std::memory_order_relaxed); }
    // The runs kept (none unless kept).
    std::span<const RunFigures> Runs(std::int64_t count) const
    {
        if (!keep_)
            return {};
        return std::span<const RunFigures>(runs_).first(static_cast<std::size_t>(count));
    }
    std::span<const RoundSums> Sums(std::int64_t rounds) const
    {
        return std::span<const RoundSums>(sums_).first(static_cast<std::size_t>(rounds));
    }
    const TransientTally& Tally(std::int64_t round) const
    {
        return tallies_[static_cast<std::size_t>(round)];
    }
    // The state shares of the first `rounds` rounds, folded in order.
    std::vector<RatioEstimate> States(std::int64_t rounds) const
    {
        const auto count = static_cast<std::size_t>(plan_.channels + 1);
        std::vector<RatioAccumulator> pooled(count);
        for (std::int64_t round = 0; round < rounds && plan_.states; ++round)
            for (std::size_t k = 0; k < count; ++k)
                pooled[k].Merge(states_.Accumulator(round, k));
        std::vector<RatioEstimate> shares;
        if (!plan_.states || pooled.front().Count() == 0)
            return shares;
        for (const RatioAccumulator& state : pooled)
            shares.push_back(state.Estimate(true));
        return shares;
    }
    // The index of the first run that failed (K while none, -1 for a failure outside the
    // runs), and its error thrown again.
    std::int64_t FirstFailure() const { return firstFailure_.load(); }
    void ThrowFailure() const
    {
        const std::lock_guard lock(failureMutex_);
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    CountPlan plan_;
    const ReplicationJob& job_;
    bool keep_;
    std::vector<RunFigures>& runs_;
    std::vector<RoundSums> sums_;
    std::vector<TransientTally> tallies_;
    StateRoundSums states_;
    // Added to by every thread at each round: on a cache line of its own, away from what the
    // runs read.
    alignas(kCacheLine) std::atomic<std::int64_t> done_{0};
    alignas(kCacheLine) std::atomic<std::int64_t> firstFailure_;  // K while none failed
    mutable std::mutex failureMutex_;
    std::exception_ptr failure_;
};

// The rounds [first, last) of one channel count, within a group.
struct CountRounds {
    CountWork* work = nullptr;
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// A thread takes at most this share of the rounds left, divided by the threads: the blocks
// shrink to one round as the rounds run out.
constexpr std::int64_t kBlockShare = 2;

// Rounds of a few channel counts handed out to the threads through one counter, count by
// count and round by round, in blocks of neighbouring rounds. A thread's rounds then sit side
// by side in memory, apart from the rounds the others write (a round's sums are written run by
// run), and the counter is touched once a block; the blocks shrink as the rounds run out, so
// that no thread is left with a long piece at the end. The thread that completes the last
// round of a count tells it (countDone).
class Group {
public:
    Group(std::vector<CountRounds> counts, int threads, const ReplicationJob& job,
          ReplicationControl& control)
        : counts_(std::move(counts)),
          starts_(counts_.size() + 1),
          left_(std::make_unique<std::atomic<std::int64_t>[]>(counts_.size())),
          threads_(std::max(1, threads)),
          job_(job),
          control_(control)
    {
        for (std::size_t i = 0; i < counts_.size(); ++i) {
            const std::int64_t rounds = counts_[i].last - counts_[i].first;
            starts_[i + 1] = starts_[i] + rounds;
            left_[i].store(rounds, std::memory_order_relaxed);
        }
    }

    std::int64_t Items() const { return starts_.back(); }

    // Takes blocks of rounds until none is left or the job is stopped; afterRound() after each
    // round, countDone(i) once the rounds of count i are all made.
    template <class AfterRound, class CountDone>
    void Work(AfterRound afterRound, CountDone countDone) noexcept
    {
        try {
            Runner runner(job_.decimalSeparator, control_.stop);
            for (;;) {
                std::int64_t end = 0;
                std::int64_t item = Claim(end);
                if (item >= end)
                    return;
                auto count = static_cast<std::size_t>(
                    std::upper_bound(starts_.begin(), starts_.end(), item) - starts_.begin() - 1);
                while (item < end) {
                    const CountRounds& rounds = counts_[count];
                    const std::int64_t countEnd = std::min(end, starts_[count + 1]);
                    const std::int64_t made = countEnd - item;
                    for (; item < countEnd; ++item) {
                        if (control_.stop.load(std::memory_order_relaxed) ||
                            !rounds.work->MakeRound(runner, rounds.first + item - starts_[count],
                                                    control_.stop))
                            return;
                        afterRound();
                    }
                    // The rounds that others made are seen by the thread that ends the count.
                    if (left_[count].fetch_sub(made, std::memory_order_acq_rel) == made)
                        countDone(count);
                    ++count;
                }
            }
        } catch (...) {
            // No memory for a thread's means: an error before any run's.
            counts_.front().work->Fail(-1, std::current_exception());
        }
    }

    std::int64_t Done() const
    {
        std::int64_t done = 0;
        for (const CountRounds& count : counts_)
            done += count.work->Done();
        return done;
    }

private:
    // The first item of the next block, its end in `end`; none left: first == end.
    std::int64_t Claim(std::int64_t& end)
    {
        const std::int64_t items = Items();
        std::int64_t first = next_.load(std::memory_order_relaxed);
        for (;;) {
            if (first >= items) {
                end = first;
                return first;
            }
            const std::int64_t size =
                std::max<std::int64_t>(1, (items - first) / (kBlockShare * threads_));
            if (next_.compare_exchange_weak(first, first + size, std::memory_order_relaxed)) {
                end = first + size;
                return first;
            }
        }
    }

    std::vector<CountRounds> counts_;
    std::vector<std::int64_t> starts_;  // the first item of each count, and the end
    std::unique_ptr<std::atomic<std::int64_t>[]> left_;  // each count's rounds not yet made
    std::int64_t threads_;
    const ReplicationJob& job_;
    ReplicationControl& control_;
    std::atomic<std::int64_t> next_{0};
};

// Works a group on the pool's threads and the calling thread, which tells the progress
// (tell(done) with the runs of the group done) between its rounds and while it waits for the
// others; countDone(i) on the thread that ends count i.
template <class Tell, class CountDone>
void RunGroup(WorkerPool& pool, Group& group, Tell tell, CountDone countDone)
{
    auto last = std::chrono::steady_clock::now();
    pool.Run([&] { group.Work([] {}, countDone); },
             [&] {
                 group.Work(
                     [&] {
                         if (const auto now = std::chrono::steady_clock::now();
                             now - last >= kProgressInterval) {
                             last = now;
                             tell(group.Done());
                         }
                     },
                     countDone);
             },
             [&] { tell(group.Done()); }, kProgressInterval);
}

// Channel counts run together while their runs stay within this many, so that a short job
// starts its threads once and a long one never holds more than one count's runs.
constexpr std::int64_t kGroupRuns = std::int64_t{1} << 18;
// Swept points of their own settings run together up to this many (each holds its tables).
constexpr std::size_t kGroupPlans = 16;

// A count's summary, made on the thread that ends its runs, or the error that kept it.
struct CountResult {
    std::optional<ReplicationSummary> summary;
    std::exception_ptr error;
};

// The summary of the first `used` runs of a count, with the precision reached or not; none
// when a run among them failed (its error is thrown in the order of the counts).
void Summarise(const CountWork& work, std::int64_t used, bool reached, bool transient,
               CountResult& result) noexcept
{
    try {
        if (work.FirstFailure() < used)
            return;
        const CountPlan& plan = work.Plan();
        const ReplicationSettings& settings = *plan.settings;
        const int channels = plan.channels;
        const std::int64_t rounds = (used + kReplicationRound - 1) / kReplicationRound;
        ReplicationSummary summary =
            SummariseRounds(channels, settings.arrivalRate, settings.load, work.Sums(rounds));
        summary.precisionReached = reached;
        summary.sweptValue = plan.sweptValue;
        summary.warmUp = settings.warmUp;
        summary.stateTheory = StateProbabilities(channels, settings.load);
        summary.states = work.States(rounds);
        if (transient) {
            TransientTally tally;
            for (std::int64_t round = 0; round < rounds; ++round)
                tally.Add(work.Tally(round));
            std::vector<double> theory;
            if (!settings.fixedService && !plan.law)
                theory = AllBusyProbability(channels, settings.arrivalRate, settings.serviceRate,
                                            *plan.times);
            SummariseTransient(*plan.times, tally, theory, summary);
        }
        result.summary = std::move(summary);
    } catch (...) {
        result.error = std::current_exception();
    }
}

// Whether the 95 % interval of P over the first `rounds` rounds of a count has a half-width of
// at most `precision`.
bool PrecisionHolds(const CountWork& work, std::int64_t rounds, double precision)
{
    const ReplicationSettings& settings = *work.Plan().settings;
    const ReplicationSummary sofar = SummariseRounds(work.Plan().channels, settings.arrivalRate,
                                                     settings.load, work.Sums(rounds));
    const RatioStatistics& p = sofar.refusalProbability;
    return p.standardError && p.count >= 2 &&
           StudentQuantile(0.975, p.count - 1) * *p.standardError <= precision;
}

}  // namespace

std::int64_t ReplicationSeed(std::int64_t firstSeed, std::int64_t index)
{
    auto x = static_cast<std::uint32_t>(static_cast<std::uint64_t>(firstSeed) +
                                        static_cast<std::uint64_t>(index));
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

double AutomaticWarmUp(const ReplicationSettings& settings)
{
    const double meanService =
        settings.fixedService ? settings.serviceTime : 1.0 / settings.serviceRate;
    const double warmUp = std::min(kWarmUpServiceTimes * meanService, settings.totalTime / 2);
    return std::isfinite(warmUp) && warmUp > 0 ? warmUp : 0.0;
}

double AutomaticWarmUp(const ReplicationSettings& settings, const ServiceLaw& law)
{
    if (!OwnDraws(law))
        return AutomaticWarmUp(settings);
    const double scale = ServiceSampler(law, MeanOfFields(settings)).WarmUpScale();
    const double warmUp = std::min(kWarmUpServiceTimes * scale, settings.totalTime / 2);
    return std::isfinite(warmUp) && warmUp > 0 ? warmUp : 0.0;
}

std::int64_t ReplicationRuns(const ReplicationJob& job)
{
    std::int64_t counts = 1;
    if (job.sweep)
        counts = job.sweep->last - job.sweep->first + 1;
    else if (job.parameterSweep)
        counts = static_cast<std::int64_t>(job.parameterSweep->points.size());
    return counts * job.replications;
}

ReplicationOutcome RunReplications(const ReplicationJob& job, ReplicationControl& control)
{
    CheckJob(job);
    ReplicationOutcome outcome;
    const std::vector<JobPoint> points = PointsOf(job);
    // The job's own settings: those of every point, or of the first point of a sweep.
    outcome.settings = points.front().settings;
    outcome.replications = job.replications;
    const bool ownSettings = job.parameterSweep && !SweepsChannels(job);

    const std::int64_t total = ReplicationRuns(job);
    const std::int64_t rounds = (job.replications + kReplicationRound - 1) / kReplicationRound;
    const auto pointCount = static_cast<std::int64_t>(points.size());
    // The points of each group, first to last: together while their runs stay within
    // kGroupRuns (and kGroupPlans of their own settings).
    std::vector<std::pair<std::int64_t, std::int64_t>> groups;
    std::int64_t widest = 1;
    for (std::int64_t first = 0; first < pointCount;) {
        std::int64_t last = first;
        while (last + 1 < pointCount && (last - first + 2) * job.replications <= kGroupRuns &&
               (!ownSettings || static_cast<std::size_t>(last - first + 1) < kGroupPlans))
            ++last;
        groups.emplace_back(first, last);
        widest = std::max(widest, last - first + 1);
        first = last + 1;
    }
    // A thread takes a round at a time at least: no more threads than the rounds of a group.
    const int threads = static_cast<int>(std::min<std::int64_t>(job.jobs, widest * rounds));
    // Never backwards: the counts of a group end together, and are told one by one after.
    std::int64_t told = -1;
    auto tell = [&](std::int64_t done) {
        if (control.progress && done > told) {
            told = done;
            control.progress(done, total);
        }
    };

    // The means shared by every point of the same settings.
    const std::unique_ptr<PointMeans> shared =
        ownSettings ? nullptr : MeansOf(job, outcome.settings);
    auto planFor = [&](const JobPoint& point, const PointMeans& means) {
        CountPlan plan;
        plan.parameters = point.parameters;
        plan.channels = point.channels;
        plan.settings = &point.settings;
        plan.times = &means.times;
        plan.generated = means.generated.get();
        plan.law = means.law ? &*means.law : nullptr;
        plan.sweptValue = point.sweptValue;
        plan.states = job.states;
        return plan;
    };
    // A count done, in order: its summary, told to the caller. False once stopped.
    auto deliver = [&](const CountWork& work, CountResult& result, std::int64_t used) {
        if (work.FirstFailure() < used)
            work.ThrowFailure();
        if (result.error)
            std::rethrow_exception(result.error);
        if (!result.summary)
            return false;  // stopped before its last round
        outcome.summaries.push_back(std::move(*result.summary));
        outcome.pointSettings.push_back(*work.Plan().settings);
        if (control.finished)
            control.finished(outcome.summaries.back(), work.Runs(used));
        return !control.stop.load();
    };
    auto stopped = [&] {
        outcome.stopped = true;
        return outcome;
    };
    // The room for the runs of each count of a group, kept from group to group; none when
    // nobody looks at the runs.
    std::vector<std::vector<RunFigures>> rooms;
    const bool keep = static_cast<bool>(control.finished);
    // The threads of the whole job, started once and kept through every group and stage: after
    // the first group has its room, as a thread's stack may take the last of a small address
    // space.
    std::unique_ptr<WorkerPool> workers;
    // Kept for the next job however this one ends.
    struct Keep {
        std::unique_ptr<WorkerPool>& pool;
        ~Keep()
        {
            if (pool)
                KeepWorkerPool(std::move(pool));
        }
    } keepWorkers{workers};

    for (const auto& [first, last] : groups) {
        std::vector<std::unique_ptr<PointMeans>> means;
        std::vector<std::unique_ptr<CountWork>> works;
        rooms.resize(std::max(rooms.size(), static_cast<std::size_t>(last - first + 1)));
        for (std::int64_t at = first; at <= last; ++at) {
            const JobPoint& point = points[static_cast<std::size_t>(at)];
            if (ownSettings)
                means.push_back(MeansOf(job, point.settings));
            works.push_back(std::make_unique<CountWork>(
                planFor(point, ownSettings ? *means.back() : *shared), job, keep,
                rooms[static_cast<std::size_t>(at - first)]));
        }
        const std::size_t count = works.size();
        std::vector<CountResult> results(count);
        if (!workers)
            workers = TakeWorkerPool(threads - 1);
        WorkerPool& pool = *workers;
        // The runs used of each count: all K, or with a precision those up to the round that
        // reaches it.
        std::vector<std::int64_t> used(count, job.replications);
        std::vector<char> reached(count, 0);
        const std::int64_t doneBefore = first * job.replications;
        auto tellGroup = [&](std::int64_t done) { tell(doneBefore + done); };

        if (!job.precision) {
            // The counts of most channels first: their summaries take longest (an interval
            // for each state), and the count made last has its summary in the job's tail.
            std::vector<CountRounds> spans;
            for (auto work = works.rbegin(); work != works.rend(); ++work)
                spans.push_back({work->get(), 0, rounds});
            Group group(std::move(spans), threads, job, control);
            // Summed on the thread that makes a count's last round, while the others go on.
            RunGroup(pool, group, tellGroup, [&](std::size_t k) {
                const std::size_t i = count - 1 - k;
                Summarise(*works[i], job.replications, false, job.transient, results[i]);
            });
            outcome.threads = std::max(outcome.threads, pool.Threads());
        } else {
            // Each count's rounds in stages, each as long as all before it, the counts of the
            // group side by side; the rounds of a stage are looked at in order, and the runs
            // after the round that reaches the precision are not used.
            std::vector<std::int64_t> next(count, 0);  // each count's first round not looked at
            std::vector<char> failed(count, 0);
            for (;;) {
                std::vector<CountRounds> spans;
                std::vector<std::size_t> of;
                for (std::size_t i = 0; i < count; ++i) {
                    if (reached[i] || failed[i] || next[i] >= rounds)
                        continue;
                    const std::int64_t stage =
                        std::min(rounds - next[i], std::max<std::int64_t>(next[i], 2 * threads));
                    spans.push_back({works[i].get(), next[i], next[i] + stage});
                    of.push_back(i);
                }
                if (spans.empty())
                    break;
                Group group(spans, threads, job, control);
                RunGroup(
                    pool, group, [&](std::int64_t) { tellGroup(group.Done()); },
                    [](std::size_t) {});
                outcome.threads = std::max(outcome.threads, pool.Threads());
                if (control.stop.load())
                    return stopped();
                // Whether the precision holds after each round of the stage, every round's
                // summary of the rounds up to it worked out side by side.
                std::vector<std::int64_t> firstItem(spans.size() + 1, 0);
                for (std::size_t k = 0; k < spans.size(); ++k)
                    firstItem[k + 1] = firstItem[k] + spans[k].last - spans[k].first;
                std::vector<char> holds(static_cast<std::size_t>(firstItem.back()), 0);
                // Each count's first item known to hold: the items after it are not looked at
                // (on one thread, no round after the one that reaches the precision).
                const auto reachedAt = std::make_unique<std::atomic<std::int64_t>[]>(spans.size());
                for (std::size_t k = 0; k < spans.size(); ++k)
                    reachedAt[k].store(firstItem[k + 1], std::memory_order_relaxed);
                std::atomic<std::int64_t> checked{0};
                std::mutex checkMutex;
                std::exception_ptr checkError;
                const std::function<void()> check = [&] {
                    try {
                        for (std::int64_t item; (item = checked.fetch_add(1)) < firstItem.back();) {
                            const auto k = static_cast<std::size_t>(
                                std::upper_bound(firstItem.begin(), firstItem.end(), item) -
                                firstItem.begin() - 1);
                            const CountWork& work = *spans[k].work;
                            const std::int64_t round = spans[k].first + item - firstItem[k];
                            if (item > reachedAt[k].load(std::memory_order_relaxed) ||
                                work.FirstFailure() <
                                    std::min((round + 1) * kReplicationRound, job.replications))
                                continue;  // not needed, or a run before failed
                            if (!PrecisionHolds(work, round + 1, *job.precision))
                                continue;
                            holds[static_cast<std::size_t>(item)] = 1;
                            std::int64_t at = reachedAt[k].load(std::memory_order_relaxed);
                            while (item < at && !reachedAt[k].compare_exchange_weak(
                                                    at, item, std::memory_order_relaxed)) {
                            }
                        }
                    } catch (...) {
                        const std::lock_guard lock(checkMutex);
                        if (!checkError)
                            checkError = std::current_exception();
                        checked = firstItem.back();
                    }
                };
                pool.Run(
                    check, check, [] {}, kProgressInterval);
                if (checkError)
                    std::rethrow_exception(checkError);
                // Looked at in order: the first round that reaches it ends the count.
                for (std::size_t k = 0; k < spans.size(); ++k) {
                    const std::size_t i = of[k];
                    for (std::int64_t& round = next[i]; round < spans[k].last && !reached[i];
                         ++round) {
                        used[i] = std::min((round + 1) * kReplicationRound, job.replications);
                        if (works[i]->FirstFailure() < used[i]) {
                            failed[i] = 1;  // its error is thrown in the order of the counts
                            break;
                        }
                        reached[i] = holds[static_cast<std::size_t>(firstItem[k] + round -
                                                                    spans[k].first)] != 0;
                    }
                }
            }
            // The counts' summaries side by side.
            std::atomic<std::size_t> taken{0};
            const std::function<void()> summarise = [&] {
                for (std::size_t i; (i = taken.fetch_add(1)) < count;)
                    Summarise(*works[i], used[i], reached[i] != 0, job.transient, results[i]);
            };
            pool.Run(
                summarise, summarise, [] {}, kProgressInterval);
        }
        if (control.stop.load())
            return stopped();
        for (std::size_t i = 0; i < count; ++i) {
            tell(doneBefore + static_cast<std::int64_t>(i + 1) * job.replications);
            if (!deliver(*works[i], results[i], used[i]))
                return stopped();
        }
    }
    return outcome;
}

ReplicationOutcome RunReplications(const ReplicationJob& job)
{
    ReplicationControl control;
    return RunReplications(job, control);
}

ReplicationSettings ConvertReplicationSettings(const RunParameters& parameters, char separator)
{
    ReplicationSettings settings;
    settings.totalTime = StrToFloat(parameters.totalTimeOfService, separator);
    settings.arrivalRate = StrToFloat(parameters.lambdaOfComing, separator);
    settings.fixedService = parameters.ted;
    if (parameters.ted) {
        settings.serviceTime = StrToFloat(parameters.timeOfServicingEachDemand, separator);
        settings.load = LoadOfFixedService(settings.arrivalRate, settings.serviceTime);
    } else {
        settings.serviceRate = StrToFloat(parameters.lambdaOfServicing, separator);
        settings.load = LoadOfRandomService(settings.arrivalRate, settings.serviceRate);
    }
    settings.warmUp = AutomaticWarmUp(settings);
    return settings;
}
