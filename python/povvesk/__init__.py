"""Random packings of touching spheres, exactly as the povvesk program places them.

    import povvesk
    p = povvesk.pack(spheres=5000, bounds=2, seed=4711)
    p.spheres              # numpy array (5000, 4): x, y, z, r in the order of placement
    p.write_include("vesk.inc")  # the bytes of povvesk --batch --seed 4711 ... vesk.inc
    p.again                # that command
    p.write("vesk.csv")    # every double at full precision, as --format csv
    p.stats                # the figures of --stats, as a dict

pack() takes the batch run's options as keywords (width, height, tries, fill,
generator and palette among them) and returns a Packing. The placement
runs without the GIL, so threads pack different seeds at once, and Ctrl+C stops it
with KeyboardInterrupt.
"""

from ._povvesk import Packing, pack, region_height, region_width

__all__ = ["Packing", "pack", "region_width", "region_height"]
