/*
 * Turns run times into medians, settles the size a benchmark runs at and prints the size, time and
 * ratio lines. Each printed line is flushed at once, so it shows up during a long run even when
 * stdout is a pipe.
 */
#include "benchfigures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> times)
{
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int sizeArgument(int argc, char **argv, int defaultSize, const char *unit, int minimum)
{
    int size = defaultSize;
    // The first character is tested because an empty argument would pass the digit test, both
    // lengths being 0.
    if (argc > 1 && argv[1][0] != '\0' && std::strspn(argv[1], "0123456789") == std::strlen(argv[1]))
        size = std::max(minimum, std::atoi(argv[1]));
    std::printf("size %d %s\n", size, unit);
    std::fflush(stdout);
    return size;
}

int scaled(int perDefault, int size, int defaultSize)
{
    return std::max(1, int(double(perDefault) * size / defaultSize + 0.5));
}

void printTime(const char *label, double ms)
{
    std::printf("time %s | %.1f ms\n", label, ms);
    std::fflush(stdout);
}

void printRatio(const char *label, double ms, double bareMs, double goal)
{
    // The divisor is at least 0.001 ms, so a baseline timed as 0 still gives a finite ratio.
    if (goal > 0)
        std::printf("ratio %s | %.1f ms | bare %.1f ms | %.2fx | goal %gx\n", label, ms, bareMs,
                    ms / std::max(bareMs, 0.001), goal);
    else
        std::printf("ratio %s | %.1f ms | bare %.1f ms | %.2fx | goal none\n", label, ms, bareMs,
                    ms / std::max(bareMs, 0.001));
    std::fflush(stdout);
}

}  // namespace bench
