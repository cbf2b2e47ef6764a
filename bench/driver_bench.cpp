// SPDX-License-Identifier: MIT
// One cycle's 192 MCR writes, side by side in one run:
// - through the driver alone, against a port that only stores the byte in
//   a register file indexed by the port number, the port number formed
//   afresh from port_address every cycle as in the program (the address is
//   clobbered in the timed loop, so the compiler cannot hoist it);
// - through the program's own path: the driver over the hosted platform's
//   adapter, onto the simulated port, without and with the trace (written
//   to /dev/null, so that its formatting and writes count, not a disk);
// - a plain loop that stores the same 192 bytes at a fixed place.
// The port number must be used, or the compiler would drop its forming.
#include <benchmark/benchmark.h>

#include <memory>

#include "driver/bit_clock.h"
#include "driver/frame_table.h"
#include "driver/module_values.h"
#include "platform/hosted/hosted_platform.h"
#include "platform/hosted/orderly_end.h"
#include "ports/sim/sim_port.h"
#include "ports/trace/tracing_port.h"

namespace {

using namespace linepattern;

volatile std::uint8_t registers[8];  // 0x3F8 to 0x3FF

struct NoOpPort {
    void write_port(std::uint16_t port, std::uint8_t value) { registers[port & 7] = value; }
};

template <class Platform>
void send_cycle_frames(Platform& platform) {
    for (const PatternFrame& frame : frame_table) send_frame(platform, frame);
}

void DriverCycleWrites(benchmark::State& state) {
    port_address = initial_port_address;
    NoOpPort port;
    for (auto _ : state) {
        benchmark::ClobberMemory();  // port_address read afresh, as the program must
        send_cycle_frames(port);
    }
    state.SetItemsProcessed(state.iterations() * 192);
}
BENCHMARK(DriverCycleWrites);

// A system that is never asked anything during frames.
class QuietSystem final : public HostSystem {
public:
    StandardInput standard_input() const override { return StandardInput::not_a_device; }
    void act_on_events(OrderlyEnd&) override {}
    void switch_off_break_checking(OrderlyEnd&) override {}
    bool keystroke_waiting(OrderlyEnd&) override { return false; }
    Keystroke take_keystroke() override { return {}; }
    InputByte read_input_byte(PortBackend&, OrderlyEnd&) override { return {}; }
    void restore() override {}
};

void program_path(benchmark::State& state, PortBackend& port) {
    port_address = initial_port_address;
    QuietSystem system;
    OrderlyEnd end;
    HostedPlatform platform(port, system, end);
    for (auto _ : state) {
        benchmark::ClobberMemory();
        send_cycle_frames(platform);
    }
    state.SetItemsProcessed(state.iterations() * 192);
}

void ProgramPathSim(benchmark::State& state) {
    SimPort port;
    program_path(state, port);
}
BENCHMARK(ProgramPathSim);

void ProgramPathSimTraced(benchmark::State& state) {
    PortOpening traced = open_traced(std::make_unique<SimPort>(), "/dev/null");
    if (!traced.port) {
        state.SkipWithError(traced.message.c_str());
        return;
    }
    program_path(state, *traced.port);
    traced.port->finish();
}
BENCHMARK(ProgramPathSimTraced);

void PlainVolatileStores(benchmark::State& state) {
    std::uint16_t frames[4];
    for (int i = 0; i < 4; ++i) frames[i] = frame_table[i].bits;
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
