#!/usr/bin/python3
"""The full-precision files read back by the tools they are for.

formats_clients_test.py FORMATS_SAMPLE SCRATCH

formats_sample writes fixed packings as csv, extended XYZ and VTK PolyData; Python's csv
module and numpy read the csv, ASE reads the xyz and VTK's own reader the vtp. Every
value must be the double the packing holds, bit for bit (the doubles are stated below
in hexadecimal, so a sign of zero or a last bit counts), and the region must come
through as the file's cell or field data.
"""
import csv
import math
import pathlib
import shutil
import subprocess
import sys
import warnings

import ase.io
import ase.io.formats
import numpy as np
import vtk
from vtk.util.numpy_support import vtk_to_numpy

sample_cmd, scratch = sys.argv[1], pathlib.Path(sys.argv[2])
shutil.rmtree(scratch, ignore_errors=True)
scratch.mkdir(parents=True)
subprocess.run([sample_cmd, str(scratch)], check=True)

h = float.fromhex
PACKINGS = {
    # x, y, z, r of each sphere, in the order written.
    'deep': [
        [h('0x1.999999999999ap-4'), h('0x1.5555555555555p-2'), h('0x1.56e1fc2f8f359p-997'),
         h('0x1.5555555555555p-1')],  # 0.1, 1/3, 1e-300, 2/3
        [h('-0x0.0p+0'), h('0x1.d6f34547e6b75p+26'), h('0x0.0000000000001p-1022'),
         h('0x1.3333333333334p-2')],  # -0.0, 123456789.12345679, 5e-324, 0.1 + 0.2
        [639.0, 479.0, 100.25, 75.0],
        [h('0x1.0000000000001p+0'), h('0x1.0f0cf064dd592p+73'), h('0x1.421f5f40d8376p-23'),
         h('0x1.2492492492492p-3')],  # 1 + 2^-52, 1e22, 1.5e-7, 1/7
    ],
    'flat': [
        [10.5, 20.25, 0.0, 3.0],
        [h('0x1.2492492492492p-3'), h('0x1.c71c71c71c71cp-3'), 0.0, h('0x1.47ae147ae147bp-7')],
    ],
    'empty': [],
}
REGIONS = {'deep': (639.0, 479.0, 100.25), 'flat': (639.0, 479.0, 0.0), 'empty': (639.0, 479.0, 0.0)}
# The xyz cell's depth and origin: a flat region's cell is the slab the spheres fill.
XYZ_DEPTH = {'deep': (100.25, 0.0), 'flat': (6.0, -3.0), 'empty': (1.0, -0.5)}
failures = []


def same_doubles(what, got, expected):
    got = [float(v) for v in np.asarray(got, dtype=np.float64).ravel()]
    expected = [float(v) for v in np.asarray(expected, dtype=np.float64).ravel()]
    if [v.hex() for v in got] != [v.hex() for v in expected]:
        failures.append(f'{what}: read {got!r}, expected {expected!r}')


def check_csv(name, spheres):
    path = scratch / f'{name}.csv'
    with open(path, newline='') as f:
        rows = list(csv.reader(f))
    if rows[0] != ['x', 'y', 'z', 'r']:
        failures.append(f'{path.name}: header {rows[0]!r}')
    if any(len(row) != 4 for row in rows[1:]):
        failures.append(f'{path.name}: a line without four values')
    same_doubles(f'{path.name} by the csv module', [[float(v) for v in row] for row in rows[1:]],
                 spheres)
    with warnings.catch_warnings():
        warnings.simplefilter('ignore')  # numpy warns of a file with no data line
        table = np.loadtxt(path, delimiter=',', skiprows=1, ndmin=2)
    same_doubles(f'{path.name} by numpy.loadtxt', table, spheres)


def check_xyz(name, spheres, region):
    path = scratch / f'{name}.xyz'
    atoms = ase.io.read(path, format='extxyz')
    if ase.io.formats.filetype(str(path)) != 'extxyz':
        failures.append(f'{path.name}: ASE takes it for {ase.io.formats.filetype(str(path))}')
    if len(atoms) != len(spheres):
        failures.append(f'{path.name}: {len(atoms)} atoms, expected {len(spheres)}')
        return
    same_doubles(f'{path.name} positions', atoms.get_positions(), [s[:3] for s in spheres])
    same_doubles(f'{path.name} radius', atoms.arrays['radius'], [s[3] for s in spheres])
    depth, origin_z = XYZ_DEPTH[name]
    same_doubles(f'{path.name} cell', atoms.cell[:],
                 [[region[0], 0, 0], [0, region[1], 0], [0, 0, depth]])
    same_doubles(f'{path.name} origin', atoms.info['Origin'], [0.0, 0.0, origin_z])
    if list(atoms.pbc) != [False, False, False]:
        failures.append(f'{path.name}: periodic {atoms.pbc!r}')


def check_vtp(name, spheres, region):
    path = scratch / f'{name}.vtp'
    reader = vtk.vtkXMLPolyDataReader()
    reader.SetFileName(str(path))
    errors = vtk.vtkStringOutputWindow()
    vtk.vtkOutputWindow.SetInstance(errors)
    reader.Update()
    if errors.GetOutput():
        failures.append(f'{path.name}: VTK says {errors.GetOutput()!r}')
    poly = reader.GetOutput()
    n = len(spheres)
    if poly.GetNumberOfPoints() != n or poly.GetNumberOfVerts() != n:
        failures.append(f'{path.name}: {poly.GetNumberOfPoints()} points and '
                        f'{poly.GetNumberOfVerts()} vertices, expected {n} of each')
        return
    for i in range(n):
        cell = poly.GetCell(i)
        if cell.GetCellType() != vtk.VTK_VERTEX or cell.GetPointId(0) != i:
            failures.append(f'{path.name}: cell {i} is not the vertex of point {i}')
    radius = poly.GetPointData().GetScalars()
    if radius is None or radius.GetName() != 'radius' or radius.GetDataType() != vtk.VTK_DOUBLE:
        failures.append(f'{path.name}: the active scalars are not the Float64 "radius"')
        return
    if n:
        same_doubles(f'{path.name} points', vtk_to_numpy(poly.GetPoints().GetData()),
                     [s[:3] for s in spheres])
        same_doubles(f'{path.name} radius', vtk_to_numpy(radius), [s[3] for s in spheres])
    same_doubles(f'{path.name} region', vtk_to_numpy(poly.GetFieldData().GetArray('region')),
                 region)
    if n:
        # Spheres of unit radius glyphed at the points and scaled by the active scalars,
        # as ParaView's Glyph does: together they span the packing's own extents.
        sphere = vtk.vtkSphereSource()
        sphere.SetRadius(1.0)
        sphere.SetThetaResolution(64)
        sphere.SetPhiResolution(65)
        glyphs = vtk.vtkGlyph3D()
        glyphs.SetInputConnection(reader.GetOutputPort())
        glyphs.SetSourceConnection(sphere.GetOutputPort())
        glyphs.SetScaleModeToScaleByScalar()
        glyphs.Update()
        bounds = glyphs.GetOutput().GetBounds()
        for axis in range(3):
            low = min(s[axis] - s[3] for s in spheres)
            high = max(s[axis] + s[3] for s in spheres)
            if not (math.isclose(bounds[2 * axis], low, rel_tol=1e-3, abs_tol=1e-3 * (high - low))
                    and math.isclose(bounds[2 * axis + 1], high, rel_tol=1e-3,
                                     abs_tol=1e-3 * (high - low))):
                failures.append(f'{path.name}: glyphs span {bounds[2 * axis]}..'
                                f'{bounds[2 * axis + 1]} on axis {axis}, the spheres {low}..{high}')


for name, spheres in PACKINGS.items():
    check_csv(name, spheres)
    check_xyz(name, spheres, REGIONS[name])
    check_vtp(name, spheres, REGIONS[name])
    print(f'{name}: {len(spheres)} spheres read back')

for failure in failures:
    print('FAIL:', failure)
sys.exit(1 if failures else 0)
