// Replications: the runs handed out to threads by an atomic counter, each through RunModel into
// a sink that keeps no rows and tells the run's figures as the records close.
#include "Replications.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "Errors.h"
#include "NumberText.h"
#include "Random.h"
#include "Records.h"
#include "Run.h"

namespace {

// How often the calling thread tells the progress.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// A stop is looked at once per this many requests of a run (a power of two).
constexpr std::int32_t kStopCheckRequests = 4096;

// Thrown out of a run by its sink when the job is stopped; never leaves this unit.
struct RunStopped {};

// The sink of a run that keeps no rows: one record, handed out again for every request, and
// the run's figures made as each record closes.
class FiguresSink final : public RecordSink {
public:
    explicit FiguresSink(const std::atomic<bool>& stop) : stop_(stop) {}

    void Begin(double totalTime) { figures_.Begin(totalTime); }
    RunFigures Finish() { return figures_.Finish(); }

    void Start(const TableShape& shape) override { randomService_ = shape.randomService; }

    RequestRecord& Open(std::int32_t number) override
    {
        if ((number & (kStopCheckRequests - 1)) == 0 && stop_.load(std::memory_order_relaxed))
            [[unlikely]]
            throw RunStopped{};
        // Only what the run may leave as it is, or reads before it writes: the busy set that
        // it adds to, the taking channel, how far the row got. The draws and the times are
        // written before anything reads them (Close looks at a draw only once `reached` says
        // it was made, at `end` only of a served request); clearing the whole record cost a
        // fifth of the time of a run.
        record_.busy[0] = record_.busy[1] = 0;
        record_.channel = RequestRecord::kNoChannel;
        record_.reached = Reached::Number;
        record_.number = number;
        return record_;
    }

    void Close(RequestRecord& record) noexcept override
    {
        // Request 1 arrives without a draw; a fixed service time has none either.
        const bool arrivalZero = record.number > 1 && record.reached >= Reached::ArrivalRi &&
                                 record.draws[0].ri == 0;
        const bool serviceZero = randomService_ && record.reached >= Reached::ServiceRi &&
                                 record.draws[1].ri == 0;
        if (arrivalZero || serviceZero) [[unlikely]]
            figures_.ZeroDraw(record.number);  // the record told last or the next: never throws
        // The stop row, and a request that an error cut short, are never counted.
        if (record.reached != Reached::Worked)
            return;
        if (record.Served())
            figures_.Served(record.arrival, record.end);
        else
            figures_.Refused(record.arrival);
    }

private:
    const std::atomic<bool>& stop_;
    bool randomService_ = true;
    RequestRecord record_;
    RunFiguresAccumulator figures_;
};

// One thread's means of making runs: one run after the other through the same RunModel.
class Runner {
public:
    Runner(const RunParameters& parameters, char separator, double totalTime,
           const std::atomic<bool>& stop)
        : parameters_(parameters), separator_(separator), totalTime_(totalTime), sink_(stop)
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

    RunFigures Run(std::int64_t seed)
    {
        seed_ = seed;
        sink_.Begin(totalTime_);
        RunModel(parameters_, environment_);
        return sink_.Finish();
    }

private:
    const RunParameters& parameters_;
    char separator_;
    double totalTime_;
    std::int64_t seed_ = 0;
    FiguresSink sink_;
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
    return ConvertReplicationSettings(job.parameters, job.decimalSeparator);
}

void CheckJob(const ReplicationJob& job)
{
    if (job.replications < 1 || job.jobs < 1 || job.parameters.manualRndNumbers)
        throw std::invalid_argument("RunReplications: K or the threads below 1, or numbers by hand");
    if (job.firstSeed > std::numeric_limits<std::int64_t>::max() - (job.replications - 1))
        throw std::invalid_argument("RunReplications: the seeds pass the 64-bit range");
    if (job.sweep && (job.sweep->first < 1 || job.sweep->first > job.sweep->last ||
                      job.sweep->last > kMaxChannels))
        throw std::invalid_argument("RunReplications: a channel range outside 1 to 100");
}

// The K runs of one channel count, shared by the threads that make them.
class Batch {
public:
    Batch(const RunParameters& parameters, const ReplicationJob& job,
          const ReplicationSettings& settings, ReplicationControl& control)
        : parameters_(parameters), job_(job), settings_(settings), control_(control),
          runs_(static_cast<std::size_t>(job.replications)), firstFailure_(job.replications)
    {
    }

    // Takes runs until none is left, the job is stopped, or a run before the next one failed.
    // `afterRun` is called after each run on this thread.
    template <class AfterRun>
    void Work(AfterRun afterRun)
    {
        Runner runner(parameters_, job_.decimalSeparator, settings_.totalTime, control_.stop);
        for (;;) {
            if (control_.stop.load(std::memory_order_relaxed))
                return;
            const std::int64_t index = next_.fetch_add(1, std::memory_order_relaxed);
            // A failure at an index before this one ends the job whatever this run gives.
            if (index >= job_.replications ||
                index > firstFailure_.load(std::memory_order_relaxed))
                return;
            try {
                runs_[static_cast<std::size_t>(index)] = runner.Run(job_.firstSeed + index);
            } catch (const RunStopped&) {
                return;
            } catch (...) {
                Fail(index, std::current_exception());
            }
            done_.fetch_add(1, std::memory_order_relaxed);
            afterRun();
        }
    }

    // Work, with an error outside the runs (no memory for a thread's means) ending the job
    // before any run's.
    template <class AfterRun>
    void WorkOrFail(AfterRun afterRun) noexcept
    {
        try {
            Work(afterRun);
        } catch (...) {
            Fail(-1, std::current_exception());
        }
    }

    std::int64_t Done() const { return done_.load(std::memory_order_relaxed); }
    std::span<const RunFigures> Runs() const { return runs_; }
    // The error of the first run that failed, in seed order, thrown again.
    void ThrowFailure() const
    {
        const std::lock_guard lock(failureMutex_);
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    void Fail(std::int64_t index, std::exception_ptr error)
    {
        const std::lock_guard lock(failureMutex_);
        if (index < firstFailure_.load(std::memory_order_relaxed)) {
            firstFailure_.store(index, std::memory_order_relaxed);
            failure_ = std::move(error);
        }
    }

    const RunParameters& parameters_;
    const ReplicationJob& job_;
    const ReplicationSettings& settings_;
    ReplicationControl& control_;
    std::vector<RunFigures> runs_;
    std::atomic<std::int64_t> next_{0};
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> firstFailure_;  // K while none failed
    mutable std::mutex failureMutex_;
    std::exception_ptr failure_;
};

// Runs a batch on up to `threads` threads while the calling thread tells the progress; for one
// thread, or with no thread to be had, on the calling thread alone, telling the progress
// between runs. Gives the threads that worked.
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
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; threads > 1 && i < threads; ++i) {
        try {
            {
                const std::lock_guard lock(mutex);
                ++working;
            }
            workers.emplace_back([&] {
                batch.WorkOrFail([] {});
                const std::lock_guard lock(mutex);
                if (--working == 0)
                    allDone.notify_one();
            });
        } catch (const std::system_error&) {
            // The system gives no more threads: the ones started do the work.
            const std::lock_guard lock(mutex);
            --working;
            break;
        }
    }

    if (workers.empty()) {
        auto last = std::chrono::steady_clock::now();
        batch.WorkOrFail([&] {
            if (const auto now = std::chrono::steady_clock::now(); now - last >= kProgressInterval) {
                last = now;
                tell();
            }
        });
    } else {
        std::unique_lock lock(mutex);
        while (!allDone.wait_for(lock, kProgressInterval, [&] { return working == 0; })) {
            lock.unlock();
            tell();
            lock.lock();
        }
    }
    const int worked = workers.empty() ? 1 : static_cast<int>(workers.size());
    workers.clear();  // joins
    tell();
    return worked;
}

}  // namespace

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

    ChannelRange range;
    if (job.sweep) {
        range = *job.sweep;
    } else {
        range.first = range.last = StrToInt(job.parameters.numberOfChannel);
    }
    const std::int64_t total = ReplicationRuns(job);
    const int threads = static_cast<int>(
        std::min<std::int64_t>(job.jobs, job.replications));

    RunParameters parameters = job.parameters;
    for (int channels = range.first; channels <= range.last; ++channels) {
        if (job.sweep)
            parameters.numberOfChannel = IntToStr(channels);
        Batch batch(parameters, job, outcome.settings, control);
        const std::int64_t doneBefore =
            (channels - range.first) * static_cast<std::int64_t>(job.replications);
        outcome.threads = std::max(
            outcome.threads, RunBatch(batch, threads, doneBefore, total, control));
        batch.ThrowFailure();
        if (control.stop.load()) {
            outcome.stopped = true;
            return outcome;
        }
        outcome.summaries.push_back(SummariseReplications(
            channels, outcome.settings.arrivalRate, outcome.settings.load, batch.Runs()));
        if (control.finished)
            control.finished(outcome.summaries.back(), batch.Runs());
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
    return settings;
}
