"""The Python module's speed: povvesk.pack of a million (m_million of bench/cases.h)
against the placement of the batch run (povvesk_million_bench's "place" figure),
interleaved; eight threads packing eight seeds of 100 000 spheres at once against one
after another; and the time from SIGINT to KeyboardInterrupt at points through a long
placement.

    PYTHONPATH=build/python python3 bench/python_bench.py build [ROUNDS]
"""

import concurrent.futures
import os
import re
import signal
import subprocess
import sys
import threading
import time

import povvesk

build = sys.argv[1]
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5

# m_million: whole spheres in a box 639 x 479 x 100, radii 0.1 to 12, seed 1994.
MILLION = dict(spheres=1000000, bounds=2, depth=100, min_radius=0.1, max_radius=12,
               distribution=1, seed=1994)


def batch_placement():
    out = subprocess.run([os.path.join(build, "povvesk_million_bench"), "1000000"],
                         capture_output=True, text=True, check=True).stdout
    return float(re.search(r"place ([0-9.]+) s", out).group(1))


def module_placement():
    start = time.process_time()
    p = povvesk.pack(**MILLION)
    seconds = time.process_time() - start
    assert p.placed == 1000000
    return seconds


print("A million spheres (m_million), processor seconds, batch placement / povvesk.pack, "
      f"{rounds} interleaved rounds:")
batch, module = [], []
for _ in range(rounds):
    batch.append(batch_placement())
    module.append(module_placement())
    print(f"  {batch[-1]:.3f} / {module[-1]:.3f}")
print(f"  least {min(batch):.3f} s / {min(module):.3f} s = {min(module) / min(batch):.2f}x "
      "(at most 1.2x wanted)")

# The bell-shaped centres place all 100 000 on each of these seeds.
SEEDS = [1, 2, 3, 1994, 4711, 12345, 65535, 7]
HUNDRED_K = dict(spheres=100000, bounds=2, depth=100, min_radius=0.1, max_radius=12,
                 distribution=2)


def pack_seed(seed):
    return povvesk.pack(**HUNDRED_K, seed=seed).placed


print(f"\nEight seeds of 100 000 spheres, wall seconds, one after another / {len(SEEDS)} "
      f"threads at once, {rounds} rounds:")
alone, together = [], []
with concurrent.futures.ThreadPoolExecutor(len(SEEDS)) as pool:
    for _ in range(rounds):
        start = time.perf_counter()
        placed = [pack_seed(s) for s in SEEDS]
        alone.append(time.perf_counter() - start)
        start = time.perf_counter()
        assert list(pool.map(pack_seed, SEEDS)) == placed
        together.append(time.perf_counter() - start)
        print(f"  {alone[-1]:.3f} / {together[-1]:.3f}")
print(f"  least {min(alone):.3f} s / {min(together):.3f} s = "
      f"{min(alone) / min(together):.1f}x faster at once (at least 5x wanted, "
      f"{os.cpu_count()} processors)")

# A million of the defaults takes some ten seconds; SIGINT at points through it.
print("\nSIGINT to KeyboardInterrupt during a million of the defaults (milliseconds):")
latencies = []
for after in [0.05, 0.5, 1, 2, 4, 6, 8]:
    sent = []

    def interrupt(after=after, sent=sent):
        time.sleep(after)
        sent.append(time.perf_counter())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Thread(target=interrupt)
    timer.start()
    try:
        povvesk.pack(spheres=1000000, seed=1994)
        print(f"  after {after} s: finished before the signal")
    except KeyboardInterrupt:
        latencies.append((time.perf_counter() - sent[0]) * 1000)
        print(f"  after {after} s: {latencies[-1]:.1f}")
    timer.join()
if latencies:
    print(f"  most {max(latencies):.1f} ms (under 100 ms wanted)")
