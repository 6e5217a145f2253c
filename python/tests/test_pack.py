"""The module against the program: the same bytes as povvesk --batch, the array against
the file's spheres, threads against one after another, bad values, Ctrl+C."""

import ast
import concurrent.futures
import json
import os
import re
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import povvesk

PROGRAM = os.path.abspath(os.environ["POVVESK"])

# Settings as pack()'s keywords, each with a seed: the defaults, every keyword away
# from its default, the ball with the bell-shaped centres, and a packing that gives up.
CASES = [
    dict(seed=4711),
    dict(ray_tracer=2, bounds=2, depth=300, textures=5, spheres=1500, min_radius=0.5,
         max_radius=20, distribution=3, seed=1),
    dict(bounds=3, depth=400, spheres=3000, distribution=2, seed=65535),
    dict(spheres=5000, min_radius=1, seed=1994),
]

# The options' defaults.
DEFAULTS = dict(ray_tracer=1, bounds=1, depth=0.0, textures=1, spheres=200, min_radius=0.01,
                max_radius=75.0, distribution=1, width=639.0, height=479.0, tries=12000,
                fill=None, generator="dos", palette=None)


def batch_run(tmp_path, case, name="batch.inc", gives_up=False):
    """The program's own file and its again-line for the case."""
    args = [PROGRAM, "--batch"]
    for key, value in case.items():
        if key == "palette":
            value = ",".join(value)
        args.append(f"--{key.replace('_', '-')}={value}")
    out = tmp_path / name
    done = subprocess.run(args + [str(out)], cwd=tmp_path, capture_output=True, text=True)
    # A batch run that gives up ends with status 3, its file written all the same.
    assert done.returncode == (3 if gives_up else 0), done.stderr
    again = re.search(r"again with: \S+ (.*)$", done.stderr.strip()).group(1)
    return out.read_bytes(), again


# "object { VeskObject scale <r, r, r> translate <x, y, z> texture {veskTex1 } }", the
# numbers %g for POV-Ray 2.0, "%8.4g" without the commas for 1.0.
OBJECT = re.compile(r"^\s*object \{ VeskObject scale <([^>]+)> translate <([^>]+)>")


def file_spheres(text):
    rows = []
    for line in text.splitlines():
        m = OBJECT.match(line)
        if m:
            r = float(re.split(r"[,\s]+", m[1].strip())[0])
            rows.append([float(v) for v in re.split(r"[,\s]+", m[2].strip())] + [r])
    return np.array(rows)


@pytest.mark.parametrize("case", CASES, ids=lambda c: f"seed{c['seed']}")
def test_same_file_as_the_batch_run(tmp_path, case):
    expected, again = batch_run(tmp_path, case, gives_up=case is CASES[3])
    p = povvesk.pack(**case)
    p.write_include(tmp_path / "module.inc")
    assert (tmp_path / "module.inc").read_bytes() == expected
    # The again-line names the file written; the program's names its own.
    assert p.again == "povvesk " + again.replace(str(tmp_path / "batch.inc"),
                                                 str(tmp_path / "module.inc"))
    # Its settings are the keywords it was asked with, the rest at their defaults.
    assert p.settings == {**DEFAULTS, **{k: v for k, v in case.items() if k != "seed"}}


# The batch run's own choices: the 64-bit generator at its largest seed in a region of
# another size, stopped at a fill target; and few tries with a palette.
WIDE = dict(generator="pcg64", seed=2**64 - 1, width=300, height=200, depth=50, bounds=2,
            spheres=20000, min_radius=0.5, max_radius=8, distribution=2, fill=0.2)
PALETTE = dict(textures=3, palette=["#ff8000", "#0000FF", "#123456"], tries=50, spheres=3000,
               min_radius=2, seed=77)  # gives up at the 267th sphere


@pytest.mark.parametrize("case, name, format", [
    (WIDE, "x.csv", None),
    (WIDE, "x.xyz", None),
    (WIDE, "x.dat", "vtk"),
    (WIDE, "x.inc", "pov"),
    (PALETTE, "x.inc", None),
], ids=["csv", "xyz", "vtk_by_word", "pov_pcg64", "pov_palette"])
def test_write_is_the_batch_runs_file(tmp_path, case, name, format):
    batch_case = dict(case, **({"format": format} if format else {}))
    expected, again = batch_run(tmp_path, batch_case, "batch-" + name, case is PALETTE)
    p = povvesk.pack(**case)
    p.write(tmp_path / name, format=format)
    assert (tmp_path / name).read_bytes() == expected
    assert p.again == "povvesk " + again.replace(str(tmp_path / ("batch-" + name)),
                                                 str(tmp_path / name))
    # The palette's colours as the again-line says them, in lower case.
    asked = {k: v for k, v in case.items() if k != "seed"}
    if "palette" in asked:
        asked["palette"] = [c.lower() for c in asked["palette"]]
    assert p.settings == {**DEFAULTS, **asked}


def test_array_is_the_csvs_values(tmp_path):
    p = povvesk.pack(**WIDE)
    text, _ = batch_run(tmp_path, WIDE, "batch.csv")
    lines = text.decode().splitlines()
    assert lines[0] == "x,y,z,r"
    written = np.array([[float(v) for v in line.split(",")] for line in lines[1:]])
    assert p.spheres.dtype == np.float64
    assert np.array_equal(p.spheres, written)
    # Stopped at the fill target, short of the spheres asked for, within the region.
    assert p.filled and p.give_up is None and 0 < p.placed < 20000
    s = p.spheres
    assert (s[:, 0] - s[:, 3] >= 0).all() and (s[:, 0] + s[:, 3] <= 300).all()
    assert (s[:, 1] - s[:, 3] >= 0).all() and (s[:, 1] + s[:, 3] <= 200).all()


def test_stats_are_the_batch_runs_figures(tmp_path):
    p = povvesk.pack(**WIDE)
    batch_run(tmp_path, dict(WIDE, stats=tmp_path / "stats.json"), "batch.csv")
    expected = json.loads((tmp_path / "stats.json").read_text())
    got = p.stats
    # The placement's time is the one figure that differs from run to run.
    for figures in (expected, got):
        assert figures["candidates"].pop("seconds") > 0
        assert figures["candidates"].pop("per_second") > 0
    assert got == expected
    assert got["spheres"] == {"asked": 20000, "placed": p.placed}
    assert 0.2 <= got["fraction"] < 0.21


def test_few_tries_give_up_sooner():
    p = povvesk.pack(spheres=5000, min_radius=1, seed=1994, tries=100)
    assert p.placed < 3685  # with 12000 tries it places 3685
    assert p.give_up == (f"ERROR! couldn't place circle #{p.placed} after 100 tries... "
                         "giving up.")
    assert "--tries 100 " in p.again


def test_counts_and_give_up(tmp_path):
    full = povvesk.pack(**CASES[0])
    assert (full.asked, full.placed, full.seed, full.give_up) == (200, 200, 4711, None)
    assert full.spheres.shape == (200, 4) and full.spheres.dtype == np.float64
    short = povvesk.pack(**CASES[3])
    # b_give_up of bench/cases.h.
    assert (short.asked, short.placed) == (5000, 3685)
    assert short.spheres.shape == (short.placed, 4)
    assert short.give_up == (f"ERROR! couldn't place circle #{short.placed} after 12000 tries... "
                             "giving up.")
    short.write_include(tmp_path / "short.inc")
    assert f"Objects generated :  {short.placed}" in (tmp_path / "short.inc").read_text()
    assert "--spheres 5000 " in short.again


@pytest.mark.parametrize("case", CASES[1:3], ids=lambda c: f"seed{c['seed']}")
def test_array_is_the_files_spheres(tmp_path, case):
    text, _ = batch_run(tmp_path, case)
    written = file_spheres(text.decode())
    s = povvesk.pack(**case).spheres
    assert written.shape == s.shape
    # The file's order: farthest first, then larger first, then by x and y.
    order = np.lexsort((s[:, 1], s[:, 0], -s[:, 3], -s[:, 2]))
    # %g keeps 6 significant digits, %8.4g 4.
    digits = 4 if case.get("ray_tracer") == 2 else 6
    np.testing.assert_allclose(s[order], written, rtol=0.5 * 10.0 ** (1 - digits), atol=0)
    # Within the region, with the radii asked for.
    assert (s[:, :3] >= 0).all() and (s[:, 0] <= 639).all() and (s[:, 1] <= 479).all()
    assert (s[:, 2] <= case["depth"]).all()
    assert ((s[:, 3] >= case.get("min_radius", 0.01)) &
            (s[:, 3] <= case.get("max_radius", 75))).all()


def test_spheres_array_is_the_packings_own():
    p = povvesk.pack(spheres=50, seed=3)
    a = p.spheres
    with pytest.raises(ValueError):
        a[0, 0] = 1.0
    del p
    # The array keeps the packing's memory alive.
    assert a.shape == (50, 4) and np.isfinite(a).all()


def test_threads_pack_as_one_after_another():
    # The bell-shaped centres place them all on each of these seeds.
    keywords = dict(spheres=20000, bounds=2, depth=100, min_radius=0.1, max_radius=12,
                    distribution=2)
    seeds = [1, 2, 3, 1994, 4711, 12345, 65535, 7]
    alone = [povvesk.pack(**keywords, seed=s).spheres for s in seeds]
    with concurrent.futures.ThreadPoolExecutor(len(seeds)) as pool:
        together = list(pool.map(lambda s: povvesk.pack(**keywords, seed=s).spheres, seeds))
    for s, a, t in zip(seeds, alone, together):
        assert a.shape == (20000, 4), s
        assert np.array_equal(a, t), s


def test_placement_lets_other_threads_run():
    """While one thread packs, this one runs: the placement holds no GIL."""
    state = {"inside": False, "done": False}

    def work():
        state["inside"] = True
        povvesk.pack(spheres=200000, bounds=2, depth=100, min_radius=0.1, max_radius=12,
                     seed=1994)
        state["done"] = True

    t = threading.Thread(target=work)
    t.start()
    seen_running = 0
    while t.is_alive():
        seen_running += state["inside"] and not state["done"]
    t.join()
    assert state["done"]
    # Holding the GIL, the placement would leave this loop a handful of turns at most.
    assert seen_running > 1000


@pytest.mark.parametrize("keywords, error", [
    (dict(ray_tracer=3), ValueError("--ray-tracer 3: the ray tracer is 1 (POV-Ray 2.0) or 2 "
                                    "(POV-Ray 1.0)")),
    (dict(bounds=0), ValueError("--bounds 0: the type of bounds is 1, 2 or 3")),
    (dict(depth=-0.5), ValueError("--depth -0.5: the depth is a number of 0 or more")),
    (dict(depth=float("inf")), ValueError("--depth inf: the depth is a number of 0 or more")),
    (dict(textures=32768), ValueError("--textures 32768: the number of textures is 1 to 32767")),
    (dict(spheres=10000001), ValueError("--spheres 10000001: the number of spheres is 1 to "
                                       "10000000 with --batch")),
    (dict(spheres=2.5), ValueError("--spheres 2.5: not a whole number; the number of spheres "
                                   "is 1 to 10000000 with --batch")),
    (dict(spheres=-2**70), ValueError("--spheres -1180591620717411303424: the number of "
                                      "spheres is 1 to 10000000 with --batch")),
    (dict(min_radius=0.001), ValueError("--min-radius 0.001: the smallest radius is 0.01 to "
                                        "10")),
    (dict(min_radius=2, max_radius=1.5), ValueError("--max-radius 1.5: the largest radius is "
                                                    "from the smallest radius (2) to 75")),
    (dict(distribution=4), ValueError("--distribution 4: the distribution is 1, 2 or 3")),
    (dict(seed=65536), ValueError("--seed 65536: the seed is 0 to 65535")),
    (dict(seed=-1), ValueError("--seed -1: the seed is 0 to 65535")),
    (dict(width=0), ValueError("--width 0: the width is a number above 0, up to 1000000000")),
    (dict(height=2e9), ValueError("--height 2000000000: the height is a number above 0, up to "
                                  "1000000000")),
    (dict(tries=0), ValueError("--tries 0: the number of tries is 1 to 100000000")),
    (dict(tries=1.5), ValueError("--tries 1.5: not a whole number; the number of tries is 1 to "
                                 "100000000")),
    (dict(fill=0), ValueError("--fill 0: the fill target is a number above 0 and below 1")),
    (dict(fill=1), ValueError("--fill 1: the fill target is a number above 0 and below 1")),
    (dict(generator="mt"), ValueError("--generator mt: the generator is dos or pcg64")),
    (dict(generator="pcg64", seed=2**64), ValueError(
        "--seed 18446744073709551616: the seed is 0 to 18446744073709551615 with --generator "
        "pcg64")),
    (dict(generator="pcg64", seed=-1), ValueError(
        "--seed -1: the seed is 0 to 18446744073709551615 with --generator pcg64")),
    (dict(seed=2**16 + 0.0), ValueError("--seed 65536.0: not a whole number; the seed is 0 to "
                                        "65535")),
    (dict(palette=["ff0000"]), ValueError("--palette ff0000: ff0000 is not #rrggbb; the palette "
                                          "is a colour #rrggbb for each texture, separated by "
                                          "commas")),
    (dict(palette=["#ff0000"], textures=2), ValueError(
        "--palette '#ff0000': 1 colour for 2 textures; the palette is a colour #rrggbb for each "
        "texture, separated by commas (--textures)")),
    (dict(palette="#ff0000"), TypeError),
    (dict(textures="5"), TypeError("--textures takes a whole number, not str")),
    (dict(bounds=2, colour=1), TypeError),
])
def test_bad_values(keywords, error):
    kind = error if isinstance(error, type) else type(error)
    with pytest.raises(kind) as raised:
        povvesk.pack(**keywords)
    if not isinstance(error, type):
        assert str(raised.value) == str(error)


def test_numpy_numbers_and_no_seed():
    p = povvesk.pack(spheres=np.int64(30), depth=np.float32(10), seed=np.uint16(9))
    assert (p.placed, p.seed) == (30, 9)
    # None takes a seed from the system's random source, as the batch run does: packings
    # made in the same second differ (three alike is a chance of 1 in 2**32).
    seeds = {povvesk.pack(spheres=10).seed for _ in range(3)}
    assert len(seeds) > 1 and all(0 <= s <= 65535 for s in seeds)


def test_write_errors(tmp_path):
    p = povvesk.pack(spheres=10, seed=1)
    with pytest.raises(OSError, match="no-such-folder/x.inc: No such file or directory"):
        p.write_include(tmp_path / "no-such-folder" / "x.inc")
    assert p.again.endswith(" -")
    if os.path.exists("/dev/full"):
        with pytest.raises(OSError, match="/dev/full: No space left on device"):
            p.write_include("/dev/full")


def main_thread_seconds():
    return time.clock_gettime(time.pthread_getcpuclockid(threading.main_thread().ident))


@pytest.mark.parametrize("keywords", [
    # The defaults: a million take some ten seconds, most spheres many candidates each.
    dict(spheres=1000000, seed=1994),
    # m_million of bench/cases.h: under a second, 2.5 candidates a sphere.
    dict(spheres=1000000, bounds=2, depth=100, min_radius=0.1, max_radius=12, seed=1994),
], ids=["many_candidates", "few_candidates"])
def test_ctrl_c_stops_a_long_placement(keywords):
    """SIGINT, sent once the placement has run a while, ends it with KeyboardInterrupt
    at the next look for signals, which comes every 5 ms."""
    start = main_thread_seconds()
    sent = []
    finish = threading.Event()

    def interrupt():
        # Once the main thread has spent 0.1 s of processor time past the start, it is
        # inside the placement.
        while main_thread_seconds() - start < 0.1:
            if finish.wait(0.005):
                return
        sent.append((time.monotonic(), main_thread_seconds()))
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Thread(target=interrupt)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            povvesk.pack(**keywords)
        caught = (time.monotonic(), main_thread_seconds())
    finally:
        finish.set()
        timer.join()
    assert sent
    latency, worked = caught[0] - sent[0][0], caught[1] - sent[0][1]
    print(f"SIGINT to KeyboardInterrupt: {latency * 1000:.1f} ms, "
          f"{worked * 1000:.1f} ms of processor time")
    # The processor time the placement went on for after the signal is that of one
    # look's interval at most, however loaded the machine; unstopped it would be
    # hundreds of milliseconds or seconds.
    assert worked < 0.05
    assert latency < 2.0
    # Nothing is left behind: the next packing is as ever.
    assert povvesk.pack(**CASES[0]).placed == 200


def test_installed_module_imports(tmp_path):
    """cmake --install puts the package where Debian's python3 finds it under /usr (the
    module's component alone: the rest is the installation tests')."""
    root = tmp_path / "root"
    subprocess.run(["cmake", "--install", os.environ["POVVESK_BUILD"], "--prefix", "/usr",
                    "--component", "python"],
                   env=dict(os.environ, DESTDIR=str(root)), check=True, capture_output=True)
    site = root / "usr/lib/python3/dist-packages"
    names = sorted(f.name for f in (site / "povvesk").iterdir())
    assert [n for n in names if not n.endswith(".so")] == ["__init__.py", "_povvesk.pyi",
                                                           "py.typed"]
    assert [n for n in names if re.fullmatch(r"_povvesk\.cpython-.*\.so", n)] == [names[1]]
    done = subprocess.run(
        [sys.executable, "-c",
         "import povvesk; print(povvesk.__file__); print(povvesk.pack(seed=4711).placed)"],
        env=dict(os.environ, PYTHONPATH=str(site)), cwd=tmp_path, capture_output=True,
        text=True, check=True)
    assert done.stdout.splitlines() == [str(site / "povvesk/__init__.py"), "200"]


def test_stub_names_what_the_module_has():
    """Editors complete from the stub: it names every public name of the module and of
    Packing, and pack()'s keywords with their defaults."""
    stub = ast.parse(open(os.path.join(os.path.dirname(povvesk.__file__), "_povvesk.pyi")).read())
    top = {n.target.id if isinstance(n, ast.AnnAssign) else n.name for n in stub.body
           if isinstance(n, (ast.AnnAssign, ast.ClassDef, ast.FunctionDef))}
    assert set(povvesk.__all__) <= top
    packing = next(n for n in stub.body if isinstance(n, ast.ClassDef) and n.name == "Packing")
    assert {f.name for f in packing.body if isinstance(f, ast.FunctionDef)} == \
        {n for n in dir(povvesk.Packing) if not n.startswith("_")}
    pack = next(n for n in stub.body if isinstance(n, ast.FunctionDef) and n.name == "pack")
    keywords = {a.arg: ast.literal_eval(d) for a, d in zip(pack.args.kwonlyargs,
                                                           pack.args.kw_defaults)}
    assert keywords == {**DEFAULTS, "seed": None}
    assert povvesk.pack(seed=1).settings == DEFAULTS
