// When the system refuses threads (a small address space, a cap on processes), every form of
// the output and the reading of the numbers go on with the threads it gave, or on the calling
// thread: the same bytes and the same numbers as with every thread, never a crash.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "ManualFile.h"
#include "Output.h"
#include "Records.h"
#include "RowStream.h"
#include "Threads.h"

namespace {

// The system gives this many threads, then refuses every one after, as pthread_create does
// when the stacks no longer fit.
std::atomic<int> gThreadsLeft{0};

std::thread StartFewThreads(std::function<void()> work)
{
    if (gThreadsLeft.fetch_sub(1) <= 0)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread refused by the test");
    return std::thread(std::move(work));
}

class ThreadsRefused : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        gThreadsLeft = GetParam();
        SetThreadStarter(&StartFewThreads);
    }
    void TearDown() override { SetThreadStarter(nullptr); }
    // The same work with every thread the system has.
    template <typename Work>
    static auto WithEveryThread(Work work)
    {
        SetThreadStarter(nullptr);
        auto result = work();
        SetThreadStarter(&StartFewThreads);
        return result;
    }
};

template <typename Write>
std::string Captured(Write write)
{
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&bytes, &size);
    {
        OutBuffer out(file, 1 << 16);
        write(out);
        out.Flush();
    }
    std::fclose(file);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

// Enough rows that the aligned text, the CSV and the JSON each ask for eight workers.
constexpr int kRows = 9 * 8192 + 5;

void Fill(RecordSink& sink)
{
    sink.Start({2, true});
    for (int number = 1; number <= kRows; ++number) {
        RequestRecord& record = sink.Open(number);
        const double x = number * 0.37;
        record.draws[0] = {x, x + 1, x + 2};
        record.draws[1] = {x * 2, x * 3, x * 4};
        record.arrival = x * 5;
        record.end = x * 6;
        record.channel = static_cast<std::uint8_t>(number % 2);
        record.reached = number == kRows ? Reached::Stop : Reached::Worked;
        sink.Close(record);
    }
}

RunRecord Prepared(const RunRecords& records)
{
    RunRecord record;
    record.channels = "2";
    record.time = "30";
    record.prepared = true;
    record.served = "1";
    record.refused = "2";
    record.end = "stop";
    record.records = &records;
    return record;
}

TEST_P(ThreadsRefused, EveryFormAfterTheRunIsWhole)
{
    RunRecords records;
    Fill(records);
    const RunRecord record = Prepared(records);
    using WriteForm = void (*)(const RunRecord&, OutBuffer&);
    const WriteForm forms[] = {&WriteText,
                               [](const RunRecord& r, OutBuffer& out) { WriteJson(r, out); },
                               [](const RunRecord& r, OutBuffer& out) { WriteCsv(r, out); }};
    for (const WriteForm write : forms) {
        const std::string expected =
            WithEveryThread([&] { return Captured([&](OutBuffer& out) { write(record, out); }); });
        gThreadsLeft = GetParam();
        const std::string written = Captured([&](OutBuffer& out) { write(record, out); });
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
    }
}

TEST_P(ThreadsRefused, StreamedRowsAreWhole)
{
    const auto streamed = [](RunRecords& records, const RunRecord& record) {
        return Captured([&](OutBuffer& out) {
            RowStream stream(
                record, records, out, 4,
                [](const TableShape& shape, const RunRecords::Block& block, TextBuffer& text) {
                    FormatJsonRows(shape, block, text);
                },
                [&] { WriteJsonHead(record, out); });
            Fill(stream);
            WriteJson(record, out, stream.Finish());
        });
    };
    RunRecords whole;
    Fill(whole);
    const std::string expected = WithEveryThread(
        [&] { return Captured([&](OutBuffer& out) { WriteJson(Prepared(whole), out); }); });
    RunRecords records;
    const std::string written = streamed(records, Prepared(records));
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

TEST_P(ThreadsRefused, NumbersAreReadAtTheirDrawsWithoutAThread)
{
    const std::string path =
        ::testing::TempDir() + "smo-cli-threads-refused-" + std::to_string(GetParam());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "0,5\n\nabc\n\xE0\n";
    const char separator = ',';
    ManualFile numbers(path, &separator);
    EXPECT_EQ(numbers.Draw(true), 0.5);
    EXPECT_EQ(numbers.Draw(false), 1.0);
    for (const char* message :
         {"'abc' is not a valid floating point value", "'а' is not a valid floating point value"}) {
        try {
            numbers.Draw(true);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
    EXPECT_EQ(numbers.Draw(true), std::nullopt);
    EXPECT_EQ(numbers.Draw(true), std::nullopt);
}

// No thread at all, one, and a few short of the eight that are asked for.
INSTANTIATE_TEST_SUITE_P(Given, ThreadsRefused, ::testing::Values(0, 1, 3, 7),
                         [](const auto& info) { return "Threads" + std::to_string(info.param); });

}  // namespace
