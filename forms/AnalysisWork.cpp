// The analysis window's work: RunReplications on a thread of its own over the channel counts
// asked for, with the CSV lines of each count written aside as the count finishes.
#include "AnalysisWork.h"

#include <algorithm>
#include <exception>
#include <span>
#include <utility>

#include "Erlang.h"
#include "Errors.h"
#include "NumberText.h"
#include "ReplicationCsv.h"
#include "Replications.h"

namespace {

constexpr std::size_t kCsvBuffer = 1 << 20;
// Bounds the text held at once: 10000 runs go out as blocks of 4096, 4096 and 1808.
constexpr std::size_t kCsvRunsPerBlock = 4096;

bool WriteAll(std::FILE* file, const std::string& text)
{
    return file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

ReplicationJob ReplicationJobFor(const AnalysisJob& job)
{
    ReplicationJob replications;
    replications.parameters = job.parameters;
    replications.parameters.manualRndNumbers = false;  // replications draw their own numbers
    replications.decimalSeparator = job.decimalSeparator;
    replications.firstSeed = job.firstSeed;
    replications.replications = job.runs;
    replications.jobs = job.threads;
    replications.sweep = ChannelRange{job.firstChannels, job.lastChannels};
    replications.warmUp = job.warmUp;
    replications.precision = job.precision;
    replications.transient = true;
    replications.serviceLaw = job.serviceLaw;
    // The two sweeps exclude each other: the channel range set above is cleared before the
    // parameter sweep takes its place.
    if (job.parameterSweep) {
        replications.sweep.reset();
        replications.parameterSweep = job.parameterSweep;
    }
    return replications;
}

}  // namespace

AnalysisSettings ConvertAnalysisSettings(const RunParameters& parameters, char decimalSeparator)
{
    AnalysisSettings settings;
    // Converted first, so that when several texts are bad the channel count's error is the one
    // thrown.
    settings.channels = StrToInt(parameters.numberOfChannel);
    static_cast<ReplicationSettings&>(settings) =
        ConvertReplicationSettings(parameters, decimalSeparator);
    return settings;
}

AnalysisWork::AnalysisWork() : control_(std::make_unique<ReplicationControl>()) {}

// The thread's body ignores the jthread's own stop token, so a plain join by the member's
// destructor would wait for the whole job to run out.
AnalysisWork::~AnalysisWork() { Stop(); }

std::int64_t AnalysisWork::TotalRuns(const AnalysisJob& job)
{
    return ReplicationRuns(ReplicationJobFor(job));
}

void AnalysisWork::RequestStop() { control_->stop.store(true); }

// The flag goes up before the join, or the join would wait for the full job. Not to be called from
// the job's callbacks: they run on the very thread being joined.
void AnalysisWork::Stop()
{
    RequestStop();
    if (thread_.joinable())
        thread_.join();
}

void AnalysisWork::Start(const AnalysisJob& job, AnalysisNews news)
{
    // The old thread still uses the control, the file and the flags replaced below, so it must be
    // gone first.
    Stop();
    // A control of its own for every job: the last one's stop must not reach this one.
    control_ = std::make_unique<ReplicationControl>();
    csv_.reset(std::tmpfile());
    // Written in large pieces: a count's lines come at once, between the rounds of runs.
    if (csv_)
        std::setvbuf(csv_.get(), nullptr, _IOFBF, kCsvBuffer);
    // Without a temporary file the job still runs and reports; WriteCsv then returns false.
    csvWhole_ = csv_ != nullptr;
    csvHasHeader_ = false;
    ended_.store(false);

    ReplicationControl& control = *control_;
    control.progress = news.progress;
    control.finished = [this, firstSeed = job.firstSeed, finished = news.finished](
                           const ReplicationSummary& summary, std::span<const RunFigures> runs) {
        std::string lines;
        if (!std::exchange(csvHasHeader_, true))
            lines = kReplicationCsvHeader;
        // A block of runs at a time, so that a million runs never stand in memory as text.
        for (std::size_t begin = 0; begin < runs.size() && csvWhole_; begin += kCsvRunsPerBlock) {
            const std::size_t count = std::min(kCsvRunsPerBlock, runs.size() - begin);
            AppendReplicationCsvRuns(summary.channels, firstSeed, runs.subspan(begin, count), lines,
                                     static_cast<std::int64_t>(begin));
            // One failed write ends the CSV for the later counts too, but `finished` is still
            // called for them.
            if (!WriteAll(csv_.get(), lines))
                csvWhole_ = false;
            lines.clear();
        }
        if (finished)
            finished(summary);
    };
    thread_ = std::jthread([this, replications = ReplicationJobFor(job), ended = news.ended] {
        std::optional<std::string> error;
        bool stopped = false;
        try {
            stopped = RunReplications(replications, *control_).stopped;
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        // Buffered lines may meet a full disk only here, so the flush has its say before the store
        // counts as whole.
        if (csv_ && std::fflush(csv_.get()) != 0)
            csvWhole_ = false;
        // Set before the callback, so that `ended` may already lead to WriteCsv; the atomic store
        // also makes the final csvWhole_ visible to the thread that reads it.
        ended_.store(true);
        if (ended)
            ended(std::move(error), stopped);
    });
}

bool AnalysisWork::WriteCsv(
    const std::function<bool(const char* data, std::size_t size)>& write) const
{
    if (!ended_.load() || !csvWhole_)
        return false;
    std::FILE* file = csv_.get();
    // Rewinds on each call, so the CSV can be saved more than once.
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    char block[1 << 16];
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, file);
        if (got > 0 && !write(block, got)) {
            ok = false;
            break;
        }
        // A short block means the end or a read error, and ferror tells which. A file of exactly
        // 65536 bytes takes a second read of 0 bytes, which is not handed to `write`.
        if (got < sizeof block) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    return ok;
}
