// The CSV of a long run written while the run goes: every group of rows the run has gone past
// is taken out of the table, turned into text on worker threads and written in its order, so
// that the writing overlaps the run and the table's memory is used again. The bytes are those
// of WriteCsv after the run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Output.h"
#include "TableStore.h"

class CsvStream : public TableStore::RowCountListener {
public:
    // Listens to the table from now on; `record` is the run's, filled as it goes.
    CsvStream(const RunRecord& record, TableStore& table, OutBuffer& out, unsigned workers);
    // Stops the workers; what they had not written is lost, so a run that ended calls Finish.
    ~CsvStream();
    CsvStream(const CsvStream&) = delete;
    CsvStream& operator=(const CsvStream&) = delete;

    // On the run's thread: takes out the groups before the row under way.
    void RowCountSet(int count) override;

    // After the run, whatever its end: writes the groups under way, then the rest of the table
    // as WriteCsv does. A failure of a worker is thrown here.
    void Finish();

private:
    struct Job {
        std::int64_t order;
        TableStore::RowGroup group;
    };
    void Work();
    void Stop();

    const RunRecord& record_;
    TableStore& table_;
    OutBuffer& out_;
    const unsigned workerCount_;
    int columns_ = 0;
    int nextGroup_ = 0;  // the first group not taken out

    std::mutex mutex_;
    std::condition_variable jobQueued_;
    std::condition_variable progressed_;  // a group written, or a failure
    std::deque<Job> jobs_;
    std::map<std::int64_t, std::string> formatted_;  // waiting for the groups before them
    std::int64_t written_ = 0;                       // groups written, in order
    bool stop_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> workers_;
};
