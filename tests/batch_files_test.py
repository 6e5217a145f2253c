#!/usr/bin/python3
"""Packings of real batch runs, read back at full precision and held to their promises.

batch_files_test.py POVVESK README SCRATCH

Each check runs the program with --batch in a folder of its own under SCRATCH and reads
what it wrote with the tools a simulation would use: Python's csv module and numpy for
csv, ASE for extended XYZ, VTK's reader for vtp. The promises are checked with this
test's own grid of cells: every sphere inside the region, no two overlapping by more
than 1e-12 of their radii, every sphere after the first touching one placed before it.
Then the fill target, a give-up's status 3, seeds from the system's random source, the
packing's figures against a count made here, and the README's ensemble line.
"""
import csv
import json
import math
import pathlib
import re
import shutil
import subprocess
import sys

import ase.io
import numpy as np
import vtk
from vtk.util.numpy_support import vtk_to_numpy

povvesk, readme, scratch = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
shutil.rmtree(scratch, ignore_errors=True)
scratch.mkdir(parents=True)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAIL:', what)


def run(folder, *args, status=0):
    """The program with --batch in `folder`; its standard error."""
    folder.mkdir(parents=True, exist_ok=True)
    r = subprocess.run([povvesk, '--batch', *args], cwd=folder, capture_output=True, text=True,
                       stdin=subprocess.DEVNULL, timeout=600)
    check(r.returncode == status, f'{args}: status {r.returncode}, not {status}: {r.stderr}')
    return r.stderr


def read_csv(path):
    with open(path, newline='') as f:
        rows = list(csv.reader(f))
    check(rows[0] == ['x', 'y', 'z', 'r'], f'{path}: header {rows[0]}')
    return np.array([[float(v) for v in row] for row in rows[1:]], dtype=np.float64)


def neighbours(spheres):
    """Pairs (i, j), i < j, whose centres lie within the two largest radii of each other,
    found with a grid of cells as wide as the largest diameter."""
    side = 2 * spheres[:, 3].max()
    cells = {}
    for i, key in enumerate(map(tuple, np.floor(spheres[:, :3] / side).astype(np.int64))):
        cells.setdefault(key, []).append(i)
    for (cx, cy, cz), members in cells.items():
        near = [j for dx in (-1, 0, 1) for dy in (-1, 0, 1) for dz in (-1, 0, 1)
                for j in cells.get((cx + dx, cy + dy, cz + dz), ())]
        near = np.array(near)
        for i in members:
            others = near[near > i]
            if len(others):
                yield i, others


def promises(spheres, width, height, depth, min_radius, what):
    """Inside the box (whole spheres: bounds 2), no overlap, each touching an earlier one."""
    x, y, z, r = spheres.T
    check(np.all(x - r >= 0) and np.all(x + r <= width), f'{what}: a sphere past x')
    check(np.all(y - r >= 0) and np.all(y + r <= height), f'{what}: a sphere past y')
    if depth > 2 * min_radius:
        check(np.all(z - r >= 0) and np.all(z + r <= depth), f'{what}: a sphere past z')
    touches_earlier = np.zeros(len(spheres), dtype=bool)
    touches_earlier[0] = True
    worst = 0.0
    for i, js in neighbours(spheres):
        d = np.linalg.norm(spheres[js, :3] - spheres[i, :3], axis=1)
        reach = r[js] + r[i]
        worst = max(worst, float(np.max((reach - d) / reach)))
        # j > i: sphere j was placed after i and may touch it.
        touching = np.abs(d - reach) <= 1e-9 * reach
        touches_earlier[js[touching]] = True
    check(worst <= 1e-12, f'{what}: an overlap of {worst} of the radii')
    check(bool(touches_earlier.all()),
          f'{what}: spheres touching none before them: {np.flatnonzero(~touches_earlier)[:5]}')


# csv and xyz of the same packing: the very same doubles, and the promises kept.
box = ['--bounds', '2', '--width', '300', '--height', '200', '--depth', '150',
       '--min-radius', '0.5', '--max-radius', '20', '--spheres', '3000']
for generator in ('dos', 'pcg64'):
    folder = scratch / f'files-{generator}'
    args = box + ['--generator', generator, '--seed', '7']
    said = run(folder, *args, 'p.csv')
    check(re.search(r'p\.csv: 3000 spheres; again with: .* --width 300 --height 200'
                    + (' --generator pcg64' if generator == 'pcg64' else '') + r' p\.csv$',
                    said.strip()) is not None, f'{generator}: the again-line: {said}')
    run(folder, *args, 'p.xyz')
    run(folder, *args, '--format', 'vtk', 'p.data')
    from_csv = read_csv(folder / 'p.csv')
    check(from_csv.shape == (3000, 4), f'{generator}: csv holds {from_csv.shape}')
    atoms = ase.io.read(folder / 'p.xyz', format='extxyz')
    from_xyz = np.column_stack([atoms.get_positions(), atoms.arrays['radius']])
    check(np.array_equal(from_csv, from_xyz), f'{generator}: csv and xyz differ')
    check(np.allclose(atoms.cell.lengths()[:2], [300, 200]), f'{generator}: the xyz cell')
    reader = vtk.vtkXMLPolyDataReader()
    reader.SetFileName(str(folder / 'p.data'))
    reader.Update()
    poly = reader.GetOutput()
    from_vtp = np.column_stack([vtk_to_numpy(poly.GetPoints().GetData()),
                                vtk_to_numpy(poly.GetPointData().GetArray('radius'))])
    check(np.array_equal(from_csv, from_vtp), f'{generator}: csv and vtp differ')
    promises(from_csv, 300, 200, 150, 0.5, generator)

# The same settings and seed on the two generators make different packings.
check(not np.array_equal(read_csv(scratch / 'files-dos/p.csv'),
                         read_csv(scratch / 'files-pcg64/p.csv')), 'dos and pcg64 agree')


# The fill target: reached, and passed by less than the last sphere's measure.
def region_measure(width, height, depth, bounds):
    if bounds != 3:
        return width * height * depth if depth > 0 else width * height
    radius = min(width, height) / 2
    if depth <= 0:
        return math.pi * radius ** 2
    if depth >= 2 * radius:
        return 4 / 3 * math.pi * radius ** 3
    return math.pi * (radius ** 2 * depth - depth ** 3 / 12)  # the ball's slab about its centre


for name, bounds, depth, target in (('flat', 1, 0, 0.3), ('ball', 3, 300, 0.3)):
    folder = scratch / f'fill-{name}'
    said = run(folder, '--seed', '11', '--bounds', str(bounds), '--depth', str(depth),
               '--spheres', '1000000', '--fill', str(target), 'f.csv')
    s = read_csv(folder / 'f.csv')
    flat = depth == 0
    each = math.pi * s[:, 3] ** 2 if flat else 4 / 3 * math.pi * s[:, 3] ** 3
    fraction = each.sum() / region_measure(639, 479, depth, bounds)
    last = each[-1] / region_measure(639, 479, depth, bounds)
    check(target <= fraction < target + last,
          f'fill {name}: {fraction} for {target} (the last sphere {last})')
    check(fraction - last < target, f'fill {name}: reached before the last sphere')
    check(f'{len(s)} of 1000000 spheres: the region filled to {target}; again with:' in said
          and ' --fill 0.3 f.csv' in said, f'fill {name}: the line {said}')

# A give-up: status 3, the file holds what was placed, the line on standard error.
folder = scratch / 'give-up'
said = run(folder, '--seed', '1', '--bounds', '2', '--min-radius', '5.9', '--max-radius', '6.1',
           '--spheres', '100000', 'g.csv', status=3)
check(len(read_csv(folder / 'g.csv')) == 1, 'give-up: the file holds the one sphere placed')
check('g.csv: 1 of 100000 spheres: no room for the 2nd after 12000 tries' in said,
      f'give-up: {said}')


# Runs without --seed started together take different seeds from the system's source.
def seed_of(said):
    m = re.search(r' --seed (\d+) ', said)
    return m and int(m.group(1))


for generator, runs in (('dos', 3), ('pcg64', 2)):
    folder = scratch / f'fresh-{generator}'
    folder.mkdir()
    procs = [subprocess.Popen([povvesk, '--batch', '--generator', generator, '--spheres', '50',
                               f'r{k}.csv'], cwd=folder, stderr=subprocess.PIPE, text=True)
             for k in range(runs)]
    seeds = [seed_of(p.communicate()[1]) for p in procs]
    check(all(p.returncode == 0 for p in procs), f'fresh {generator}: a run failed')
    files = [(folder / f'r{k}.csv').read_bytes() for k in range(runs)]
    # Three 16-bit seeds all equal by chance: once in 2^32 runs.
    check(len(set(seeds)) > 1 and len(set(files)) > 1, f'fresh {generator}: seeds {seeds}')
    if generator == 'pcg64':
        check(max(seeds) > 65535, f'fresh pcg64: 64-bit seeds {seeds}')
    # The seed said makes the same file again.
    again = run(folder, '--generator', generator, '--seed', str(seeds[0]), '--spheres', '50',
                'again.csv')
    check((folder / 'again.csv').read_bytes() == files[0], f'fresh {generator}: seed {seeds[0]} '
          f'makes another file: {again}')

# The figures against this test's own count, on a small packing.
folder = scratch / 'stats'
said = run(folder, '--seed', '4711', '--depth', '100', '--stats=s.json', 's.csv')
said_text = run(folder, '--seed', '4711', '--depth', '100', '--stats', 't.csv')
s = read_csv(folder / 's.csv')
figures = json.loads((folder / 's.json').read_text())
pairs = 0
for i in range(len(s)):
    d = np.linalg.norm(s[i + 1:, :3] - s[i, :3], axis=1)
    reach = s[i + 1:, 3] + s[i, 3]
    pairs += int(np.count_nonzero(np.abs(d - reach) <= 1e-9 * reach))
check(figures['spheres'] == {'asked': 200, 'placed': 200}, f'stats: {figures["spheres"]}')
check(figures['contacts']['pairs'] == pairs, f'stats: {figures["contacts"]} for {pairs} pairs')
check(pairs >= 199, f'stats: {pairs} touching pairs, fewer than the 199 placements')
volume = (4 / 3 * math.pi * s[:, 3] ** 3).sum() / (639 * 479 * 100)
check(abs(figures['fraction'] - volume) <= 1e-12 * volume, f'stats: {figures["fraction"]}')
check(figures['radius']['median'] == float(np.median(s[:, 3])), 'stats: the median radius')
check(figures['radius']['least'] == s[:, 3].min() and figures['radius']['largest'] == 75,
      'stats: the least and largest radius')
check(figures['candidates']['drawn'] >= 200, f'stats: {figures["candidates"]}')
check('spheres: 200 placed of 200 asked\n' in said_text
      and f'({pairs} touching pairs)' in said_text, f'stats text: {said_text}')
check('fraction' not in said, f'--stats=FILE says nothing on standard error: {said}')

# The README's ensemble: 100 packings with their seeds, as it stands there.
block = re.search(r'```sh\n((?:(?!```).)*xargs -P(?:(?!```).)*)```', readme.read_text(), re.S)
check(block is not None, 'README: no xargs -P block')
if block:
    folder = scratch / 'ensemble'
    folder.mkdir()
    (folder / 'build-run').symlink_to(pathlib.Path(povvesk).resolve().parent)
    r = subprocess.run(['sh', '-c', block.group(1)], cwd=folder, capture_output=True, text=True,
                       timeout=600)
    check(r.returncode == 0, f'README ensemble: status {r.returncode}: {r.stderr[-500:]}')
    made = sorted(folder.glob('packing-*.csv'))
    check(len(made) == 100, f'README ensemble: {len(made)} files')
    check(len({p.read_bytes() for p in made}) == len(made), 'README ensemble: files alike')

print('batch files:', 'FAILED' if failures else 'all passed', f'({len(failures)} failures)')
sys.exit(1 if failures else 0)
