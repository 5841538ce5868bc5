// smo-coverage: how often the 95 % intervals of replications hold the steady-state theory, over
// many independent jobs for a grid of cases (N, rho, T in mean service times, mu = 1).
// `smo-coverage [jobs] [runs] [threads]`, defaults 300 jobs of 200 runs on 4 threads; prints
// a Markdown table.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Replications.h"

namespace {

// A job without an interval counts as a miss, and the test for it must come first because the
// bounds are read through it. Both bounds belong to the interval.
bool Holds(const RatioStatistics& statistics, double theory)
{
    return statistics.ci95 && statistics.ci95->low <= theory && theory <= statistics.ci95->high;
}

// Seventeen significant digits let a double survive the trip through text unchanged. The point it
// writes is why each job sets its decimal separator to '.'.
std::string Text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    const int jobs = argc > 1 ? std::atoi(argv[1]) : 300;
    const std::int64_t runs = argc > 2 ? std::atoll(argv[2]) : 200;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 4;
    std::printf("| N | ρ | T / (1/μ) | P | A | k |\n|---|---|---|---|---|---|\n");
    for (const int channels : {1, 2, 4, 8, 16}) {
        // For N = 1 the list is 0.5, 2, 1, 2; sorting puts the equal loads side by side, which
        // unique needs, and leaves 0.5, 1, 2.
        std::vector<double> loads = {0.5, 2, static_cast<double>(channels), 2.0 * channels};
        std::sort(loads.begin(), loads.end());
        loads.erase(std::unique(loads.begin(), loads.end()), loads.end());
        for (const double load : loads) {
            for (const double time : {30.0, 100.0, 1000.0}) {
                int covered[3] = {0, 0, 0};
                for (int j = 0; j < jobs; ++j) {
                    ReplicationJob job;
                    job.parameters.numberOfChannel = std::to_string(channels);
                    job.parameters.totalTimeOfService = Text(time);
                    job.parameters.lambdaOfComing = Text(load);
                    // With a service rate of 1, the load is the arrival rate itself and the time
                    // counts mean service times.
                    job.parameters.lambdaOfServicing = "1";
                    job.decimalSeparator = '.';
                    // First seeds lie one job's runs apart: with 200 runs, 7000000, then 7000200.
                    // Every case of the grid starts again from the same seeds.
                    job.firstSeed = 7000000 + static_cast<std::int64_t>(j) * runs;
                    job.replications = runs;
                    job.jobs = threads;
                    const ReplicationSummary s = RunReplications(job).summaries.at(0);
                    covered[0] += Holds(s.refusalProbability, s.theory.refusalProbability);
                    covered[1] += Holds(s.absoluteThroughput, s.theory.absoluteThroughput);
                    covered[2] += Holds(s.meanBusyChannels, s.theory.meanBusyChannels);
                }
                // Each share is hits over jobs, so 285 of 300 prints 0.950, the nominal level.
                std::printf("| %d | %g | %g | %.3f | %.3f | %.3f |\n", channels, load, time,
                            covered[0] / static_cast<double>(jobs),
                            covered[1] / static_cast<double>(jobs),
                            covered[2] / static_cast<double>(jobs));
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
