// Replications: the runs of each channel count handed out to threads a round of 100 at a time,
// each worked out by the generated run's own loop (or, where that loop does not apply, by
// RunModel into a sink that keeps no rows), observed after the warm-up, and folded in order.
#include "Replications.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "Errors.h"
#include "GeneratedRun.h"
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
        const bool arrivalZero = record.number > 1 && record.reached >= Reached::ArrivalRi &&
                                 record.draws[0].ri == 0;
        const bool serviceZero = randomService_ && record.reached >= Reached::ServiceRi &&
                                 record.draws[1].ri == 0;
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
    const GeneratedRunPlan* generated = nullptr;  // absent: through the model
    const std::array<double, kTransientPoints>* times = nullptr;  // with the transient
};

// One thread's means of making runs; nothing in it allocates once it is made.
class Runner {
public:
    Runner(const CountPlan& plan, char separator, const std::atomic<bool>& stop)
        : plan_(plan), separator_(separator), stop_(stop), sink_(observer_, stop)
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

    RunFigures Run(std::int64_t seed, TransientMarks* marks)
    {
        observer_.Begin(plan_.settings->totalTime, plan_.settings->warmUp, plan_.channels,
                        marks ? plan_.times : nullptr, marks);
        if (plan_.generated) {
            RunGenerated(*plan_.generated, seed, observer_, stop_);
        } else {
            seed_ = seed;
            sink_.Begin();
            RunModel(plan_.parameters, environment_);
            sink_.Finish();
        }
        return observer_.Figures();
    }

private:
    const CountPlan& plan_;
    char separator_;
    const std::atomic<bool>& stop_;
    std::int64_t seed_ = 0;
    RunObserver observer_;
    ObserverSink sink_;
    SilentFrame frame_;
    Generator generator_;
    RunEnvironment environment_;
};

// The channel count first, as a run reads it, then the other texts.
ReplicationSettings ConvertSettings(const ReplicationJob& job)
{
    if (!job.sweep) {
        if (const auto refusal = CheckChannelLimit(StrToInt(job.parameters.numberOfChannel)))
            throw Exception(*refusal);
    }
    ReplicationSettings settings = ConvertReplicationSettings(job.parameters, job.decimalSeparator);
    if (job.warmUp) {
        if (!(*job.warmUp >= 0 && *job.warmUp < settings.totalTime))
            throw std::invalid_argument("RunReplications: the warm-up is outside [0, T)");
        settings.warmUp = *job.warmUp;
    }
    return settings;
}

void CheckJob(const ReplicationJob& job)
{
    if (job.replications < 1 || job.jobs < 1 || job.parameters.manualRndNumbers)
        throw std::invalid_argument("RunReplications: K or the threads below 1, or numbers by hand");
    if (job.sweep && (job.sweep->first < 1 || job.sweep->first > job.sweep->last ||
                      job.sweep->last > kMaxChannels))
        throw std::invalid_argument("RunReplications: a channel range outside 1 to 100");
    if (job.precision && !(*job.precision > 0 && *job.precision < 1))
        throw std::invalid_argument("RunReplications: a precision outside (0, 1)");
}

// The runs of one channel count, shared by the threads that make them: rounds of
// kReplicationRound runs handed out one at a time.
class Batch {
public:
    Batch(const CountPlan& plan, const ReplicationJob& job, ReplicationControl& control)
        : plan_(plan), job_(job), control_(control),
          runs_(static_cast<std::size_t>(job.replications)),
          tallies_(job.transient ? static_cast<std::size_t>(Rounds()) : 0),
          firstFailure_(job.replications)
    {
    }

    std::int64_t Rounds() const
    {
        return (job_.replications + kReplicationRound - 1) / kReplicationRound;
    }

    // Rounds from `first` (included) to `last` (excluded) are next to make.
    void Open(std::int64_t first, std::int64_t last)
    {
        next_.store(first, std::memory_order_relaxed);
        last_ = last;
    }

    // Takes rounds until none is left, the job is stopped, or a run before the next one failed.
    void Work() noexcept
    {
        try {
            Runner runner(plan_, job_.decimalSeparator, control_.stop);
            for (;;) {
                if (control_.stop.load(std::memory_order_relaxed))
                    return;
                const std::int64_t round = next_.fetch_add(1, std::memory_order_relaxed);
                if (round >= last_ ||
                    round * kReplicationRound > firstFailure_.load(std::memory_order_relaxed))
                    return;
                if (!WorkRound(runner, round))
                    return;
            }
        } catch (...) {
            Fail(-1, std::current_exception());  // no memory for a thread's means
        }
    }

    std::int64_t Done() const { return done_.load(std::memory_order_relaxed); }
    std::span<const RunFigures> Runs(std::int64_t count) const
    {
        return std::span<const RunFigures>(runs_).first(static_cast<std::size_t>(count));
    }
    const TransientTally& Tally(std::int64_t round) const
    {
        return tallies_[static_cast<std::size_t>(round)];
    }
    // The index of the first run that failed (K while none), and its error thrown again.
    std::int64_t FirstFailure() const { return firstFailure_.load(); }
    void ThrowFailure() const
    {
        const std::lock_guard lock(failureMutex_);
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    // False when the work ends here (stopped, or a run failed).
    bool WorkRound(Runner& runner, std::int64_t round)
    {
        const std::int64_t first = round * kReplicationRound;
        const std::int64_t last = std::min(first + kReplicationRound, job_.replications);
        TransientMarks marks;
        TransientMarks* transient = job_.transient ? &marks : nullptr;
        for (std::int64_t index = first; index < last; ++index) {
            try {
                runs_[static_cast<std::size_t>(index)] =
                    runner.Run(ReplicationSeed(job_.firstSeed, index), transient);
            } catch (const RunStopped&) {
                return false;
            } catch (...) {
                Fail(index, std::current_exception());
                return false;
            }
        }
        if (transient)
            tallies_[static_cast<std::size_t>(round)] = marks.Tally();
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

    const CountPlan& plan_;
    const ReplicationJob& job_;
    ReplicationControl& control_;
    std::vector<RunFigures> runs_;
    std::vector<TransientTally> tallies_;
    std::atomic<std::int64_t> next_{0};
    std::int64_t last_ = 0;
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> firstFailure_;  // K while none failed
    mutable std::mutex failureMutex_;
    std::exception_ptr failure_;
};

// Works the open rounds of a batch on up to `threads` threads while the calling thread tells
// the progress; for one thread, or with no thread to be had, on the calling thread alone.
// Gives the threads that worked.
int RunBatch(Batch& batch, int threads, std::int64_t doneBefore, std::int64_t total,
             ReplicationControl& control)
{
    auto tell = [&] {
        if (control.progress)
            control.progress(doneBefore + batch.Done(), total);
    };

    std::mutex mutex;
    std::condition_variable allDone;
    int working = 0;
    ThreadGroup workers;
    for (int i = 0; threads > 1 && i < threads; ++i) {
        {
            const std::lock_guard lock(mutex);
            ++working;
        }
        const bool started = workers.Start([&] {
            batch.Work();
            const std::lock_guard lock(mutex);
            if (--working == 0)
                allDone.notify_one();
        });
        if (!started) {
            // The system gives no more threads: the ones started do the work.
            const std::lock_guard lock(mutex);
            --working;
            break;
        }
    }

    if (workers.Empty()) {
        batch.Work();
    } else {
        std::unique_lock lock(mutex);
        while (!allDone.wait_for(lock, kProgressInterval, [&] { return working == 0; })) {
            lock.unlock();
            tell();
            lock.lock();
        }
    }
    const int worked = workers.Empty() ? 1 : static_cast<int>(workers.Count());
    workers.JoinAll();
    tell();
    return worked;
}

// The half-width of the interval of P over the runs so far, from running sums of the pairs
// (r_i, n_i) kept round by round in order; the same decisions for every count of threads.
class PrecisionWatch {
public:
    void Add(const RunFigures& run)
    {
        if (!run.HasFigures())
            return;
        const auto x = static_cast<double>(run.refused);
        const auto y = static_cast<double>(run.arrivals);
        ++count_;
        x_ += x;
        y_ += y;
        xx_ += x * x;
        xy_ += x * y;
        yy_ += y * y;
    }
    bool Reached(double precision) const
    {
        if (count_ < 2 || y_ <= 0)
            return false;
        const double k = static_cast<double>(count_);
        const double ratio = x_ / y_;
        const double squares = std::max(0.0, xx_ - 2 * ratio * xy_ + ratio * ratio * yy_);
        const double se = std::sqrt(squares / (k - 1)) / ((y_ / k) * std::sqrt(k));
        return StudentQuantile(0.975, count_ - 1) * se <= precision;
    }

private:
    std::int64_t count_ = 0;
    double x_ = 0, y_ = 0, xx_ = 0, xy_ = 0, yy_ = 0;
};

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

std::int64_t ReplicationRuns(const ReplicationJob& job)
{
    const std::int64_t counts = job.sweep ? job.sweep->last - job.sweep->first + 1 : 1;
    return counts * job.replications;
}

ReplicationOutcome RunReplications(const ReplicationJob& job, ReplicationControl& control)
{
    CheckJob(job);
    ReplicationOutcome outcome;
    outcome.settings = ConvertSettings(job);
    outcome.replications = job.replications;
    const ReplicationSettings& settings = outcome.settings;

    ChannelRange range;
    if (job.sweep) {
        range = *job.sweep;
    } else {
        range.first = range.last = StrToInt(job.parameters.numberOfChannel);
    }
    const std::int64_t total = ReplicationRuns(job);
    const int threads = static_cast<int>(std::min<std::int64_t>(
        job.jobs, (job.replications + kReplicationRound - 1) / kReplicationRound));
    const std::array<double, kTransientPoints> times = TransientTimes(settings.totalTime);

    CountPlan plan;
    plan.parameters = job.parameters;
    plan.settings = &settings;
    plan.times = &times;
    for (int channels = range.first; channels <= range.last; ++channels) {
        if (job.sweep)
            plan.parameters.numberOfChannel = IntToStr(channels);
        plan.channels = channels;
        const std::unique_ptr<GeneratedRunPlan> generated = GeneratedRunPlan::For(
            channels, settings.totalTime, settings.warmUp, settings.arrivalRate,
            settings.fixedService, settings.serviceRate, settings.serviceTime);
        plan.generated = generated.get();

        Batch batch(plan, job, control);
        const std::int64_t doneBefore =
            (channels - range.first) * static_cast<std::int64_t>(job.replications);
        const std::int64_t rounds = batch.Rounds();
        std::int64_t used = 0;
        bool reached = false;
        PrecisionWatch watch;
        for (std::int64_t round = 0; round < rounds && !reached;) {
            // With a precision the rounds go in stages, each as long as all before it, and are
            // looked at in order: the runs after the round that reaches it are not used.
            const std::int64_t stage =
                job.precision ? std::min(rounds - round, std::max<std::int64_t>(round, 2 * threads))
                              : rounds;
            batch.Open(round, round + stage);
            outcome.threads = std::max(
                outcome.threads, RunBatch(batch, threads, doneBefore, total, control));
            if (control.stop.load()) {
                outcome.stopped = true;
                return outcome;
            }
            for (const std::int64_t end = round + stage; round < end && !reached; ++round) {
                const std::int64_t first = round * kReplicationRound;
                const std::int64_t last = std::min(first + kReplicationRound, job.replications);
                if (batch.FirstFailure() < last)
                    batch.ThrowFailure();
                if (job.precision) {
                    for (const RunFigures& run : batch.Runs(last).subspan(
                             static_cast<std::size_t>(first)))
                        watch.Add(run);
                    reached = watch.Reached(*job.precision);
                }
                used = last;
            }
        }
        if (batch.FirstFailure() < used)
            batch.ThrowFailure();

        ReplicationSummary summary = SummariseReplications(
            channels, settings.arrivalRate, settings.load, batch.Runs(used));
        summary.precisionReached = reached;
        if (job.transient) {
            TransientTally tally;
            for (std::int64_t round = 0; round * kReplicationRound < used; ++round)
                tally.Add(batch.Tally(round));
            std::vector<double> theory;
            if (!settings.fixedService)
                theory = AllBusyProbability(channels, settings.arrivalRate, settings.serviceRate,
                                            times);
            SummariseTransient(times, tally, theory, summary);
        }
        outcome.summaries.push_back(std::move(summary));
        if (control.finished)
            control.finished(outcome.summaries.back(), batch.Runs(used));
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
