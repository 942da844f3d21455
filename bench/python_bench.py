# SPDX-License-Identifier: GPL-3.0-or-later
"""The Python module's speed and memory against the C++ core and veldarin-flight.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py build [--rounds N]

- the example flights through veldarin.fly (points kept) against flight-bench's bare core
  run of the same flights, in alternating rounds, medians and their ratio;
- the result's memory against 8 bytes x columns x points, and the process's peak growth;
- two Python threads flying the example at once against one;
- veldarin.sweep(jobs=15) of 100 example-like flights against veldarin-flight --sweep --jobs 15;
- a short flight (31 rows) a call: veldarin.fly with and without points against
  veldarin-flight's flight (its process less that of --version);
- Ctrl-C after seconds of a flight keeping its points: until KeyboardInterrupt, and until
  the process has ended.
"""

import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import threading
import time

import veldarin


def resident():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def seconds(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def core_ms(build):
    """flight-bench's ExampleFlight, milliseconds per flight: constant, variable."""
    out = subprocess.run([f"{build}/bench/flight-bench", "--benchmark_filter=ExampleFlight",
                          "--benchmark_format=json", "--benchmark_min_time=1"],
                         capture_output=True, text=True, check=True).stdout
    runs = json.loads(out)["benchmarks"]
    return [run["real_time"] for run in runs]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()

    models = {"constant": {}, "variable": {"model": "variable"}}
    with_points = {name: [] for name in models}
    without = {name: [] for name in models}
    core = {name: [] for name in models}
    for _ in range(args.rounds):
        for name, options in models.items():
            with_points[name].append(statistics.median(seconds(lambda: veldarin.fly(**options)) for _ in range(5)) * 1e3)
            without[name].append(
                statistics.median(seconds(lambda: veldarin.fly(points=False, **options)) for _ in range(5)) * 1e3)
        for name, ms in zip(models, core_ms(args.build)):
            core[name].append(ms)
    for name in models:
        p, n, c = (statistics.median(x[name]) for x in (with_points, without, core))
        print(f"example flight, {name}: veldarin.fly {p:.1f} ms, without points {n:.1f} ms, core {c:.1f} ms;"
              f" ratios {p / c:.3f} and {n / c:.3f} (medians of {args.rounds} rounds of 5 flights)")

    # The resident memory sampled while a year of points is flown.
    samples, flying = [], threading.Event()
    def sample():
        while flying.is_set():
            samples.append(resident())
            time.sleep(0.002)
    before = resident()
    flying.set()
    sampler = threading.Thread(target=sample)
    sampler.start()
    result = veldarin.fly(tetta=90, accuracy=6)
    flying.clear()
    sampler.join()
    ideal = 8 * len(result.columns) * len(result.time_s)
    print(f"memory: {len(result.time_s)} rows x {len(result.columns)} columns: arrays {result.nbytes} B"
          f" ({result.nbytes / ideal:.3f} x 8 B x columns x rows); resident memory grew at most"
          f" {(max(samples) - before) / 1e6:.1f} MB while flying, {(resident() - before) / 1e6:.1f} MB after")
    del result

    one = statistics.median(seconds(lambda: veldarin.fly(points=False)) for _ in range(5))
    def two_threads():
        threads = [threading.Thread(target=veldarin.fly, kwargs={"points": False}) for _ in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    two = statistics.median(seconds(two_threads) for _ in range(5))
    print(f"GIL: one flight {one * 1e3:.1f} ms, two flights in two threads {two * 1e3:.1f} ms, ratio {two / one:.2f}")

    grid = {"tetta": veldarin.sweep_values(175, 185, 100)}
    cli = [f"{args.build}/cli/veldarin-flight", "--sweep", "tetta=175:185:100", "--jobs", "15", "-o", "/dev/null"]
    py_times, cli_times = [], []
    for _ in range(args.rounds):
        py_times.append(seconds(lambda: veldarin.sweep(grid, jobs=15)))
        cli_times.append(seconds(lambda: subprocess.run(cli, check=True)))
    p, c = statistics.median(py_times), statistics.median(cli_times)
    ratio = statistics.median(a / b for a, b in zip(py_times, cli_times))
    print(f"sweep of 100 flights, jobs 15: veldarin.sweep {p:.3f} s, veldarin-flight {c:.3f} s (whole process),"
          f" ratio {ratio:.3f} (medians of {args.rounds}, the ratio pair by pair)")

    short_flight(args.build)
    for flying_s in (2, 8):
        interrupt_latency(flying_s)


def per_call_us(call, calls):
    """The median of 5 rounds of `calls` calls, microseconds a call."""
    return statistics.median(seconds(lambda: [call() for _ in range(calls)]) for _ in range(5)) / calls * 1e6


def short_flight(build):
    short = {"radius_end": 6.58e6}
    kept = per_call_us(lambda: veldarin.fly(**short), 2000)
    bare = per_call_us(lambda: veldarin.fly(points=False, **short), 2000)
    program = f"{build}/cli/veldarin-flight"
    def run(*args):
        subprocess.run([program, *args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    cli = per_call_us(lambda: run("--radius-end", "6580000", "--format", "csv"), 200)
    start = per_call_us(lambda: run("--version"), 200)
    print(f"short flight ({len(veldarin.fly(**short).time_s)} rows): veldarin.fly {kept:.0f} us a call,"
          f" without points {bare:.0f} us; veldarin-flight --format csv {cli:.0f} us a process, its flight"
          f" {cli - start:.0f} us beyond --version's {start:.0f} us (medians of 5 rounds)")


def interrupt_latency(flying_s):
    """Ctrl-C after flying_s of a year's flight keeping a point a second."""
    script = ("import time, veldarin\nprint('flying', flush=True)\ntry:\n"
              "    veldarin.fly(tetta=0, discret=0)\nexcept KeyboardInterrupt:\n    print(time.monotonic(), flush=True)\n")
    # Python leaves SIGINT ignored where it was (a bench run in the background).
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True,
                             preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    child.stdout.readline()
    time.sleep(flying_s)
    with open(f"/proc/{child.pid}/statm") as statm:
        kept = int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    arrived = float(child.stdout.readline())
    child.wait()
    ended = time.monotonic()
    print(f"Ctrl-C after {flying_s} s of points ({kept / 1e9:.1f} GB resident): KeyboardInterrupt after"
          f" {(arrived - sent) * 1e3:.0f} ms, the process ended after {(ended - sent) * 1e3:.0f} ms")


if __name__ == "__main__":
    main()
