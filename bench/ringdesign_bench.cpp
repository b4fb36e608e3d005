// The ring picker's budget: every stock ring designed for one design, as the
// picker ranks them. Prints the median and the slowest time of a whole
// ranking over many rounds, for a few designs (bench/ringdesign.sh).
#include "calc/catalogue.h"
#include "calc/ringdesign.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

using namespace voltrane;

namespace {

// Every allocation of the program, counted: a ranking should make none.
unsigned long allocations = 0;

struct Design {
    const char *what;
    double inductance, current;
    std::optional<CarriedDesign> carried;
};

}  // namespace

void *operator new(std::size_t size)
{
    ++allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const Catalogue &c = catalogue();
    const CarriedDesign converter{15e3, 1.8, 6, std::sqrt(36 + 1.8 * 1.8 / 12), 144.0 / 648000};
    const Design designs[] = {
        {"the default converter carried (222 uH, 6.9 A)", 222.222e-6, 6.9, converter},
        {"the ring group's defaults (220 uH, 8 A, no carried design)", 220e-6, 8, std::nullopt},
        {"330 uH at 3 A", 330e-6, 3, std::nullopt},
        {"10 mH at 0.1 A", 10e-3, 0.1, std::nullopt},
        {"2 uH at 40 A", 2e-6, 40, std::nullopt},
    };
    std::printf("%zu rings, %d rounds each\n", c.ringCount, rounds);
    for (const Design &d : designs) {
        std::vector<double> times(static_cast<std::size_t>(rounds));
        unsigned working = 0;
        const unsigned long before = allocations;
        for (double &t : times) {
            const auto start = std::chrono::steady_clock::now();
            working = 0;
            for (std::size_t k = 0; k < c.ringCount; ++k)
                working += designRing(ringInput(c.rings[k], d.inductance, d.current, d.carried)).problem ==
                           RingProblem::None;
            t = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        }
        const unsigned long made = allocations - before;
        std::sort(times.begin(), times.end());
        std::printf("%-52s median %6.1f us, slowest %6.1f us per ranking; %u rings work; %lu allocations\n",
                    d.what, times[times.size() / 2], times.back(), working, made);
    }
    return 0;
}
