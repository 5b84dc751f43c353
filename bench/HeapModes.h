#ifndef BENCH_HEAPMODES_H
#define BENCH_HEAPMODES_H

// The two heaps the parser benchmarks run under, the same for our code and
// the peers. "Default": glibc as it comes (its thresholds move as the program
// runs). "KeptHeap": glibc keeping what it has, large blocks included (no
// trim, mmap only past the largest threshold glibc takes). A threshold once
// set stays for the process, so the main runs every default-heap benchmark
// first; ours and the peers interleave within each group.

#include <malloc.h>
#include <unistd.h>

#include <string>

#include <benchmark/benchmark.h>

inline void KeepHeap()
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

inline int RunDefaultThenKeptHeap(int aArgc, char** aArgv)
{
    benchmark::Initialize(&aArgc, aArgv);
    if (benchmark::ReportUnrecognizedArguments(aArgc, aArgv))
        return 1;
    std::string filter = benchmark::GetBenchmarkFilter();
    if (filter.empty() || filter == "." || filter == "all") {
        // One reporter for both runs (the library's own default one does not
        // survive a second run).
        benchmark::ConsoleReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                                  : benchmark::ConsoleReporter::OO_Tabular);
        benchmark::RunSpecifiedBenchmarks(&reporter, std::string("_Default"));
        KeepHeap();
        benchmark::RunSpecifiedBenchmarks(&reporter, std::string("_KeptHeap"));
    } else {
        if (filter.find("KeptHeap") != std::string::npos)
            KeepHeap();
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}

#endif
