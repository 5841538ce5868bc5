// The words of the results table, shared by the window and smo-cli: its columns, their
// captions, and the texts a run puts in its cells besides numbers.
#pragma once

#include <string_view>

// The request columns: the request's number, the arrival draw (ri, -Ln(ri), the gap since the
// request before) and the arrival time.
inline constexpr int kRequestColumn = 0;
inline constexpr int kArrivalDrawColumn = 1;
inline constexpr int kArrivalTimeColumn = 4;
// The service draw (ri, -Ln(ri), the service time), with random service only.
inline constexpr int kServiceDrawColumn = 5;
inline constexpr int kDrawColumns = 3;
// The first channel column: 5 with a fixed service time, 8 with a random one. After the
// channels come the served and the refused column.
inline constexpr int kFirstChannelColumnFixed = 5;
inline constexpr int kFirstChannelColumnRandom = 8;
// The stop row writes the empty text in at most this many columns after " СТОП ".
inline constexpr int kStopBlankColumns = 4;

// The captions over the columns: the request columns, the service draw (random service only),
// one per channel ("Канал 1", ...), the marks.
inline constexpr std::string_view kRequestCaptions[] = {"Номер заявки", "Случайное число, ri",
                                                        "-Ln(ri)", "t между двумя заявками",
                                                        "t поступления заявки"};
inline constexpr std::string_view kServiceCaptions[] = {"Случайное число, ri", "-Ln(ri)",
                                                        "t обслуживания заявками"};
inline constexpr std::string_view kChannelCaptionPrefix = "Канал ";
inline constexpr std::string_view kServedCaption = "Обслужено";
inline constexpr std::string_view kRefusedCaption = "Отказано";

// What a channel column says of a channel at a request's arrival, unless it takes it.
inline constexpr std::string_view kFreeWord = "свободно";
inline constexpr std::string_view kBusyWord = "занято";
// The first channel column of the stop row.
inline constexpr std::string_view kStopWord = " СТОП ";
// The served and refused columns: the mark, and the sign of no mark.
inline constexpr std::string_view kMark = "1";
inline constexpr std::string_view kNoMark = "#";
