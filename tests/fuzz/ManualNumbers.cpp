// The one place where a fuzz harness meets smo-cli's numbers-file reader.
#include "ManualNumbers.h"

#include <optional>

#include "Errors.h"
#include "ManualFile.h"

// Stops at whichever comes first: the end of the file, maxDraws entries or an error of another
// kind. A caller that allows more draws than it expects lines can thus notice surplus ones.
std::vector<HandedOver> ReadManualNumbers(const std::string& path, char separator,
                                          std::size_t maxDraws)
{
    std::vector<HandedOver> handed;
    ManualFile file(path, &separator);
    file.BeginRun();
    for (std::size_t draw = 0; draw < maxDraws; ++draw) {
        try {
            const std::optional<double> number = file.Draw(draw == 0);
            if (!number)
                break;
            handed.push_back({HandedOver::Kind::Number, *number, {}});
        } catch (const EOverflow& error) {
            // A conversion error takes its line's place in the result and drawing goes on; the
            // number stays 0, so comparing two errors turns on kind and message.
            handed.push_back({HandedOver::Kind::Overflow, 0, error.Message()});
        } catch (const EConvertError& error) {
            handed.push_back({HandedOver::Kind::ConvertError, 0, error.Message()});
        } catch (const std::exception& error) {
            handed.push_back({HandedOver::Kind::OtherError, 0, error.what()});
            break;
        }
    }
    return handed;
}
