"""Random packings of touching spheres, exactly as the povvesk program places them, and
the include file it writes for the POV-Ray ray tracer."""

import os
from collections.abc import Sequence
from typing import Any, TypedDict

import numpy
import numpy.typing

region_width: float
"""The width of the region by default, 639."""
region_height: float
"""The height of the region by default, 479."""

class Settings(TypedDict):
    ray_tracer: int
    bounds: int
    depth: float
    textures: int
    spheres: int
    min_radius: float
    max_radius: float
    distribution: int
    width: float
    height: float
    tries: int
    fill: float | None
    generator: str
    palette: list[str] | None

class Packing:
    """A finished packing: its spheres, what was asked and placed, the seed, and the
    give-up message when it gave up. Made by pack()."""

    @property
    def spheres(self) -> numpy.typing.NDArray[numpy.float64]:
        """The spheres placed, in the order of placement: a read-only array of shape
        (placed, 4), a row (x, y, z, r) per sphere, at full precision."""
    @property
    def asked(self) -> int:
        """The number of spheres asked for."""
    @property
    def placed(self) -> int:
        """The number of spheres placed: all asked, or fewer when it gave up or reached
        the fill target."""
    @property
    def seed(self) -> int:
        """The seed it was placed from: 0 to 65535 for dos, 0 to 2**64-1 for pcg64."""
    @property
    def give_up(self) -> str | None:
        """None when it did not give up; else the program's message."""
    @property
    def filled(self) -> bool:
        """True when it stopped at the fill target."""
    @property
    def settings(self) -> Settings:
        """The settings it was asked with, as pack()'s keywords."""
    @property
    def stats(self) -> dict[str, Any]:
        """The packing's figures as the batch run's --stats=FILE.json writes them: the
        spheres asked and placed, the fraction filled, the radii, the contacts, the
        candidates and their rate."""
    @property
    def again(self) -> str:
        """The command line that writes the same file, naming the file that write() or
        write_include() wrote last, or - (standard output) before any."""
    def write_include(self, path: str | os.PathLike[str]) -> None:
        """Writes the include file with the very bytes of povvesk --batch at the same
        seed and settings. Raises OSError when it can't be written."""
    def write(self, path: str | os.PathLike[str], format: str | None = None) -> None:
        """Writes the packing as povvesk --batch --format does: "pov", "csv", "xyz" or
        "vtk"; None chooses by the extension. Raises ValueError for another format,
        OSError when it can't be written."""

def pack(
    *,
    ray_tracer: int = 1,
    bounds: int = 1,
    depth: float = 0.0,
    textures: int = 1,
    spheres: int = 200,
    min_radius: float = 0.01,
    max_radius: float = 75.0,
    distribution: int = 1,
    width: float = 639.0,
    height: float = 479.0,
    tries: int = 12000,
    fill: float | None = None,
    generator: str = "dos",
    palette: Sequence[str] | None = None,
    seed: int | None = None,
) -> Packing:
    """Places spheres as povvesk --batch does and returns the Packing. A value out of
    range raises ValueError with the command line's message; Ctrl+C raises
    KeyboardInterrupt."""
