// Streaming CSV: groups of rows taken out of the table on the run's thread, formatted by
// workers, written in order by whichever worker finishes the next one.
#include "CsvStream.h"

#include <utility>

namespace {

constexpr int kRowsPerGroup = TableStore::kRowsPerGroup;
// Groups taken out and not yet written, for each worker: past it the run waits for the
// writing, so that a slow reader of the output does not make the table grow without end.
constexpr std::int64_t kGroupsInFlightPerWorker = 8;
// One worker is woken for every few groups, not for each: a wake-up costs the run a system
// call, and the processor of a sleeping worker much more. A worker awake takes every group
// queued before it sleeps again.
constexpr std::int64_t kGroupsPerWakeUp = 4;

}  // namespace

CsvStream::CsvStream(const RunRecord& record, TableStore& table, OutBuffer& out,
                     unsigned workers)
    : record_(record), table_(table), out_(out), workerCount_(workers > 0 ? workers : 1)
{
    table_.SetRowCountListener(this);
}

CsvStream::~CsvStream()
{
    table_.SetRowCountListener(nullptr);
    Stop();
}

void CsvStream::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    jobQueued_.notify_all();
    progressed_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
}

void CsvStream::RowCountSet(int count)
{
    // The row under way is count - 1; every row before it is complete, since a run writes
    // only the row under way.
    const std::int64_t complete = std::int64_t{count} - 1;
    if (!record_.prepared || complete < std::int64_t{nextGroup_ + 1} * kRowsPerGroup)
        return;
    if (workers_.empty()) {  // the first group: the captions go first
        columns_ = table_.ColumnCount();
        out_.Append(CsvHeader(record_));
        for (unsigned i = 0; i < workerCount_; ++i)
            workers_.emplace_back(&CsvStream::Work, this);
    }
    while (complete >= std::int64_t{nextGroup_ + 1} * kRowsPerGroup) {
        TableStore::RowGroup group = table_.TakeRowGroup(nextGroup_);
        std::unique_lock lock(mutex_);
        const auto room = [&] {
            return stop_ || failure_ ||
                   nextGroup_ - written_ < kGroupsInFlightPerWorker * workerCount_;
        };
        if (!room()) {
            jobQueued_.notify_all();  // the groups not yet woken for must go out first
            progressed_.wait(lock, room);
        }
        if (stop_ || failure_)
            return;  // Finish tells the failure
        jobs_.push_back({nextGroup_, std::move(group)});
        ++nextGroup_;
        const bool wake = nextGroup_ % kGroupsPerWakeUp == 0;
        lock.unlock();
        if (wake)
            jobQueued_.notify_one();
    }
}

void CsvStream::Work()
{
    std::string text;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            jobQueued_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            if (stop_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            const int first = job.group.FirstRow();
            FormatCsvRows(job.group, columns_, first, first + kRowsPerGroup, text);
            job.group = {};  // its memory goes back to the table for the rows to come
            std::lock_guard lock(mutex_);
            if (job.order != written_) {
                formatted_.emplace(job.order, std::move(text));
                text = std::string();
                continue;
            }
            // This group is the next to go out, and so may be the ones formatted after it.
            out_.Append(text);
            ++written_;
            for (auto next = formatted_.find(written_); next != formatted_.end();
                 next = formatted_.find(written_)) {
                out_.Append(next->second);
                formatted_.erase(next);
                ++written_;
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
        }
        progressed_.notify_all();
    }
}

void CsvStream::Finish()
{
    table_.SetRowCountListener(nullptr);
    jobQueued_.notify_all();  // for the groups taken since the last wake-up
    {
        std::unique_lock lock(mutex_);
        progressed_.wait(lock, [&] { return failure_ || written_ == nextGroup_; });
    }
    Stop();
    if (failure_)
        std::rethrow_exception(failure_);
    // With nothing streamed, from row 0 on: the captions too.
    WriteCsv(record_, out_, nextGroup_ * kRowsPerGroup);
}
