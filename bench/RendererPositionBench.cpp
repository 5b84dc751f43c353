// Reading a renderer's position: UPnPRenderer::GetPosition is the record's
// interpolation step (RendererPosition::autoUpdate) on the real clock, timed
// beside a bare clock read.

#include <benchmark/benchmark.h>

#include "UPnP/ControlPoint/MediaRenderer/RendererPosition.h"
#include "platform/zo/zoTime.h"

static void BM_ClockRead(benchmark::State& aState)
{
    zotimeval now;
    for (auto _ : aState) {
        zoTime_GetTimeOfDay(&now);
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(BM_ClockRead);

static void BM_GetPosition(benchmark::State& aState)
{
    RendererPosition position;
    zotimeval now;
    zoTime_GetTimeOfDay(&now);
    position.mRelativeTime = 10;
    position.mTrackDuration = 3600;
    position.mLastUpdate = now.tv_sec;
    position.SetPlaySpeed("1");
    for (auto _ : aState) {
        position.autoUpdate();
        benchmark::DoNotOptimize(position.mRelativeTime);
    }
}
BENCHMARK(BM_GetPosition);

BENCHMARK_MAIN();
