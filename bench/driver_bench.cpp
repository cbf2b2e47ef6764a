// One cycle's 192 MCR writes through the driver against a port that only
// stores the byte in a register file indexed by the port number, beside a
// plain loop that stores the same 192 bytes at a fixed place. The port
// number must be used, or the compiler would drop its forming as dead.
#include <benchmark/benchmark.h>

#include "driver/bit_clock.h"
#include "driver/frame_table.h"
#include "driver/module_values.h"

namespace {

volatile std::uint8_t registers[8];  // 0x3F8 to 0x3FF

struct NoOpPort {
    void write_port(std::uint16_t port, std::uint8_t value) { registers[port & 7] = value; }
};

void DriverCycleWrites(benchmark::State& state) {
    linepattern::port_address = linepattern::initial_port_address;
    benchmark::ClobberMemory();  // the driver may not know the address ahead
    NoOpPort port;
    for (auto _ : state) {
        for (const linepattern::PatternFrame& frame : linepattern::frame_table) {
            linepattern::send_frame(port, frame);
        }
    }
    state.SetItemsProcessed(state.iterations() * 192);
}
BENCHMARK(DriverCycleWrites);

void PlainVolatileStores(benchmark::State& state) {
    std::uint16_t frames[4];
    for (int i = 0; i < 4; ++i) frames[i] = linepattern::frame_table[i].bits;
    benchmark::DoNotOptimize(frames);
    for (auto _ : state) {
        for (const std::uint16_t bits : frames) {
            for (int position = 15; position >= 0; --position) {
                const std::uint8_t high = (bits >> position) & 1 ? 3 : 1;
                registers[4] = high;
                registers[4] = static_cast<std::uint8_t>(high - 1);
                registers[4] = high;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 192);
}
BENCHMARK(PlainVolatileStores);

}  // namespace

BENCHMARK_MAIN();
