#ifndef NORVELA_BENCH_MEDIAN_H
#define NORVELA_BENCH_MEDIAN_H

#include <algorithm>
#include <vector>

// The middle of the rounds' figures (the upper one of an even count).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

#endif
