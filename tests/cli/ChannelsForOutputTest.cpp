// smo-cli's answer to a channel target: the text table of N - 1 and N, the reasons in Russian
// when no count meets the target, and the JSON object with the names scripts rely on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "ChannelsForOutput.h"

namespace {

// Checks the answers to a channel target as text and as JSON. Text and Json parse the target, take
// the answer of ChannelsNeeded for the system and hand both to the matching writer, whose bytes
// Captured collects in memory and returns as a string. In each form the tests cover a target met
// by several channels, one met by a single channel and one that no count meets.
std::string Captured(const std::function<void(OutBuffer&)>& write)
{
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&bytes, &size);
    {
        OutBuffer out(file, 256);
        write(out);
        out.Flush();
    }
    // Closing the stream settles bytes and size, so both are read only after it; the output buffer
    // is gone by then, as its block has ended. The memory comes from malloc and is freed here.
    std::fclose(file);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

// The comma is the decimal separator of the text's numbers, while the target is echoed with its
// own point, as in P<0.2.
std::string Text(const char* target, const LossSystem& system)
{
    const ChannelTarget parsed = ParseChannelTarget(target);
    return Captured([&](OutBuffer& out) {
        WriteChannelsForText(parsed, system, ChannelsNeeded(system, parsed), nullptr, ',', out);
    });
}

std::string Json(const char* target, const LossSystem& system)
{
    const ChannelTarget parsed = ParseChannelTarget(target);
    return Captured([&](OutBuffer& out) {
        WriteChannelsForJson(parsed, system, ChannelsNeeded(system, parsed), nullptr, out);
    });
}

// The third value tells how service is given: false takes the fourth as a rate, true the fifth as
// a fixed time.
const LossSystem kExample{1, 1.5, false, 0.5, 0};  // ρ = 3

// The rows follow from the refusal probability. For N = 5 it is 0.11006, so the relative
// throughput is 0.88994, the absolute 1.5 * 0.88994 = 1.3349, the busy channels 3 * 0.88994 =
// 2.6698 and the load of each 2.6698 / 5 = 0.5340. In the second case P is exactly 0.5 at one
// channel, which <= admits.
TEST(ChannelsForOutputTest, TextOfAnAnswer)
{
    // B(4, 3) = 0.20611, B(5, 3) = 0.11006.
    EXPECT_EQ(Text("P<0.2", kExample),
              "Цель: P<0.2\n"
              "Интенсивность входящего потока: 1,5\n"
              "Интенсивность обслуживания: 0,5\n"
              "Нагрузка, Эрл: 3\n"
              "Нужно каналов: 5\n"
              "Показатель, установившийся режим       N = 4   N = 5\n"
              "Вероятность отказа                    0,2061  0,1101\n"
              "Относительная пропускная способность  0,7939  0,8899\n"
              "Абсолютная пропускная способность     1,1908  1,3349\n"
              "Среднее число занятых каналов         2,3817  2,6698\n"
              "Загрузка канала                       0,5954  0,5340\n");
    // One channel is enough: there is no N - 1; a fixed time is echoed as such.
    EXPECT_EQ(Text("P<=0.5", {1, 1, true, 0, 1}),
              "Цель: P<=0.5\n"
              "Интенсивность входящего потока: 1\n"
              "Время обслуживания заявки: 1\n"
              "Нагрузка, Эрл: 1\n"
              "Нужно каналов: 1\n"
              "Показатель, установившийся режим       N = 1\n"
              "Вероятность отказа                    0,5000\n"
              "Относительная пропускная способность  0,5000\n"
              "Абсолютная пропускная способность     0,5000\n"
              "Среднее число занятых каналов         0,5000\n"
              "Загрузка канала                       0,5000\n");
}

TEST(ChannelsForOutputTest, TextOfNoAnswer)
{
    struct Case {
        const char* target;
        LossSystem system;
        const char* why;
        const char* shown;  // the column shown
    };
    // Each case fails for another reason: P falls as channels are added and starts at 3 / 4 for a
    // load of 3; A cannot pass the arrival rate; k cannot pass the load; the last target is
    // stopped only by the limit of 100 channels. The column shown is the count that comes nearest:
    // 1 where a falling P should be large, 100 in the others.
    const Case cases[] = {
        {"P>=0.9", kExample,
         "показатель P убывает с ростом числа каналов, а при одном канале равен 0,75", "N = 1"},
        {"A>=2", kExample,
         "показатель A не превышает интенсивности входящего потока 1,5 ни при каком числе "
         "каналов",
         "N = 100"},
        {"k>=4", kExample, "показатель k не превышает нагрузки 3 ни при каком числе каналов",
         "N = 100"},
        {"P<=1e-9",
         {1, 60, false, 1, 0},
         "при 100 каналах показатель P равен 6,12989233482752E-7",
         "N = 100"},
    };
    for (const auto& c : cases) {
        const std::string text = Text(c.target, c.system);
        SCOPED_TRACE(text);
        EXPECT_NE(text.find(std::string("Ни одно число каналов от 1 до 100 не достигает цели: ") +
                            c.why + "\n"),
                  std::string::npos);
        EXPECT_NE(text.find(c.shown), std::string::npos);
        EXPECT_EQ(text.find("Нужно каналов"), std::string::npos);
    }
}

TEST(ChannelsForOutputTest, JsonWithTheNamesScriptsUse)
{
    // One channel meets the target, so theory_below is null. Unlike the text, the numbers keep the
    // point and are not cut to four decimals.
    EXPECT_EQ(Json("P<=0.5", {1, 1, false, 1, 0}),
              "{\"target\":\"P<=0.5\",\"arrival_rate\":1,\"service\":{\"fixed\":false,\"rate\":1},"
              "\"load\":1,\"channels\":1,\"theory\":{\"load\":1,\"refusal_probability\":0.5,"
              "\"relative_throughput\":0.5,\"absolute_throughput\":0.5,"
              "\"mean_busy_channels\":0.5,\"load_per_channel\":0.5},\"theory_below\":null,"
              "\"reason\":null,\"simulation\":null}\n");
    // B(2, 2) = 0.4, B(3, 2) = 4 / 19: P<=0.25 needs 3. The numbers are the doubles of
    // Erlang's recursion, a unit in the last place from the fractions here and there.
    EXPECT_EQ(Json("P<=0.25", {1, 1, true, 0, 2}),
              "{\"target\":\"P<=0.25\",\"arrival_rate\":1,\"service\":{\"fixed\":true,\"time\":2},"
              "\"load\":2,\"channels\":3,\"theory\":{\"load\":2,"
              "\"refusal_probability\":0.2105263157894737,"
              "\"relative_throughput\":0.7894736842105263,"
              "\"absolute_throughput\":0.7894736842105263,"
              "\"mean_busy_channels\":1.5789473684210527,"
              "\"load_per_channel\":0.5263157894736842},\"theory_below\":{\"load\":2,"
              "\"refusal_probability\":0.4,\"relative_throughput\":0.6000000000000001,"
              "\"absolute_throughput\":0.6000000000000001,"
              "\"mean_busy_channels\":1.2000000000000002,"
              "\"load_per_channel\":0.6000000000000001},\"reason\":null,\"simulation\":null}\n");
    // With no answer, channels and both theory objects are null and reason carries the
    // explanation, in English here, while the text form gives it in Russian.
    EXPECT_EQ(Json("A>=2", kExample),
              "{\"target\":\"A>=2\",\"arrival_rate\":1.5,\"service\":{\"fixed\":false,"
              "\"rate\":0.5},\"load\":3,\"channels\":null,\"theory\":null,\"theory_below\":null,"
              "\"reason\":\"no channel count meets A>=2: A does not pass the arrival rate 1.5, "
              "however many channels there are\",\"simulation\":null}\n");
}

}  // namespace
