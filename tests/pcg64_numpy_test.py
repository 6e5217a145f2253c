#!/usr/bin/python3
"""The PCG64 generator against numpy's own PCG64.

pcg64_numpy_test.py PCG64_VALUES

For raw states and increments, the C++ generator's words must be numpy's random_raw(),
its fractions numpy's Generator.random(), and its bell-shaped fractions the means of
numpy's fractions, all bit for bit. For seeds, the state must be the one this script
derives on its own with SplitMix64 and PCG's seeding, and its draws numpy's from there.
"""
import subprocess
import sys

import numpy as np

values_cmd = sys.argv[1]
COUNT = 40
MASK64 = (1 << 64) - 1
MASK128 = (1 << 128) - 1
MULTIPLIER = 0x2360ED051FC65DA44385DF649FCCF645
failures = []


def splitmix64(seed):
    state = seed
    while True:
        state = (state + 0x9E3779B97F4A7C15) & MASK64
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        yield z ^ (z >> 31)


def seeded_state(seed):
    mix = splitmix64(seed)
    w = [next(mix) for _ in range(4)]
    initstate = (w[0] << 64) | w[1]
    initseq = (w[2] << 64) | w[3]
    inc = ((initseq << 1) | 1) & MASK128
    state = (0 * MULTIPLIER + inc) & MASK128
    state = (state + initstate) & MASK128
    state = (state * MULTIPLIER + inc) & MASK128
    return state, inc


def numpy_generator(state, inc):
    bits = np.random.PCG64()
    bits.state = {'bit_generator': 'PCG64', 'state': {'state': state, 'inc': inc},
                  'has_uint32': 0, 'uinteger': 0}
    return bits


def mean(fractions):
    total = 0.0
    for f in fractions:
        total += f
    return total / len(fractions)


def check(name, args, state, inc):
    lines = subprocess.run([values_cmd, *args, str(COUNT)], check=True, capture_output=True,
                           text=True).stdout.split('\n')
    if int(lines[0], 16) != state or int(lines[1], 16) != inc:
        failures.append(f'{name}: starts from {lines[0]} {lines[1]}, expected {state:032x} {inc:032x}')
        return
    words = [int(v) for v in lines[2:2 + COUNT]]
    blocks = [[float.fromhex(v) for v in lines[2 + COUNT * k:2 + COUNT * (k + 1)]] for k in (1, 2, 3)]
    expected_words = [int(v) for v in numpy_generator(state, inc).random_raw(COUNT)]
    expected_fractions = list(np.random.Generator(numpy_generator(state, inc)).random(COUNT))
    expected_bells = []
    for n in (5, 10):
        many = list(np.random.Generator(numpy_generator(state, inc)).random(COUNT * n))
        expected_bells.append([mean(many[i * n:(i + 1) * n]) for i in range(COUNT)])
    for what, got, expected in (('words', words, expected_words),
                                ('fractions', blocks[0], expected_fractions),
                                ('means of 5', blocks[1], expected_bells[0]),
                                ('means of 10', blocks[2], expected_bells[1])):
        for i, (g, e) in enumerate(zip(got, expected, strict=True)):
            if g != e:
                failures.append(f'{name}: {what}[{i}] is {g!r}, numpy gives {e!r}')
                break
    print(f'{name}: first word {words[0]}, first fraction {blocks[0][0].hex()}')


raw_states = [(0, 1), (1, 1), (MASK128, MASK128),
              (0x0123456789ABCDEF0FEDCBA987654321, 0xDEADBEEFCAFEBABE0123456789ABCDEF),
              # numpy's own state for PCG64(12345): its SeedSequence's seeding.
              (np.random.PCG64(12345).state['state']['state'],
               np.random.PCG64(12345).state['state']['inc'])]
for state, inc in raw_states:
    check(f'state {state:#x} increment {inc:#x}', ['state', f'{state:x}', f'{inc:x}'], state, inc)
for seed in (0, 1, 2, 12345, 2**63, 2**64 - 1):
    check(f'seed {seed}', ['seed', str(seed)], *seeded_state(seed))

for failure in failures:
    print('FAIL:', failure)
sys.exit(1 if failures else 0)
