#pragma once

// The figures of a benchmark, printed one per line in a form that
// bench/scale.py reads back, so that every benchmark can be run at its
// default size and at four times it and the two runs set side by side:
//
//   size 100000 invoices
//   time fixture | 2513.0 ms
//   ratio summary, no filter | 1234.5 ms | bare 987.6 ms | 1.25x | goal 2x
//
// A "time" is an operation without a baseline (its growth with the size is
// what counts); a "ratio" is an operation next to the bare statement that
// computes the same result the plainest way, measured in the same run. A
// ratio next to something that does less than the operation (a file copy for
// a rewrite, a reader for an import dialog) is printed for scale, "goal none".
// Labels are unique within a benchmark and hold no "|".

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start);

// The middle value (the upper one of an even count); 0 for none.
double median(std::vector<double> times);

// The median time of runs calls of f.
template <typename F>
double medianOf(int runs, F f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        f();
        times.push_back(msSince(start));
    }
    return median(times);
}

// A query's median time over runs openings, each after prepare() (which sets
// its text and parameters), and the rows it returned. Query is the layer's
// TMySQLQuery; it is a parameter so that this header needs no database.
struct TimedQuery {
    double ms;
    int rows;
};

template <typename Query, typename Prepare>
TimedQuery timeQuery(int runs, Query &q, Prepare prepare)
{
    int rows = 0;
    const double ms = medianOf(runs, [&] {
        q.Close();
        prepare();
        q.Open();
        rows = q.RecordCount();
    });
    q.Close();
    return {ms, rows};
}

// The size the benchmark runs at: its first argument when that is a whole
// number, at least minimum; else defaultSize. Prints the "size" line.
int sizeArgument(int argc, char **argv, int defaultSize, const char *unit, int minimum = 1);

// The size scaled from the benchmark's default: what a fixture of n items
// holds of something it has perDefault of at the default size.
int scaled(int perDefault, int size, int defaultSize);

void printTime(const char *label, double ms);
// A goal of 0 is no goal: the ratio is printed for scale.
void printRatio(const char *label, double ms, double bareMs, double goal = 2.0);

}  // namespace bench
