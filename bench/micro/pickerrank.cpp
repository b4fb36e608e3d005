// Ranking the whole ring catalogue for one design, as the picker does when
// it opens: every stock ring wound with its material's physics, ranked, and
// every cell's text made. The design is the default converter carried into
// the ring (222,222 мкГн at 6,9 А, 15 кГц). Prints the median and the fastest
// of many runs, for the picker's whole construction and for the judging
// alone.
#include "calc/catalogue.h"
#include "calc/ringdesign.h"
#include "form/picker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace voltrane;
using Clock = std::chrono::steady_clock;

namespace {

template <typename Work>
std::vector<double> timed(int runs, Work work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

void report(const char *what, const std::vector<double> &ms)
{
    std::printf("%-44s median %.3f ms, fastest %.3f ms, slowest %.3f ms (%zu runs)\n", what, ms[ms.size() / 2],
                ms.front(), ms.back(), ms.size());
}

}  // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    form::PickerRequest request;
    request.inductance = 2.0 / 9000;  // the converter's exact L, 222,222 µH
    request.current = 6.9;
    CarriedDesign carried;
    carried.frequency = 15000;
    carried.iripple = 1.8;
    carried.iout = 6;
    carried.rmsCurrent = std::sqrt(36 + 1.8 * 1.8 / 12);
    carried.inductance = request.inductance;
    request.carried = carried;

    std::size_t working = 0;
    const std::vector<double> whole = timed(runs, [&] {
        form::RingPicker picker(request);
        working = picker.workingCount();
    });
    const Catalogue &stock = catalogue();
    std::size_t none = 0;
    const std::vector<double> judging = timed(runs, [&] {
        none = 0;
        for (std::size_t i = 0; i < stock.ringCount; ++i)
            none += designRing(ringInput(stock.rings[i], request.inductance, request.current, request.carried))
                            .problem == RingProblem::None;
    });
    std::printf("%zu rings, %zu work\n", stock.ringCount, working);
    report("picker opened (judge, rank, cells):", whole);
    report("judging alone (designRing per ring):", judging);
    return working == none ? 0 : 1;
}
