"""The README's Python program, as it stands there, run against this build's module: it
writes the include file that the command it prints writes too."""

import os
import re
import subprocess
import sys


def readme_program():
    text = open(os.environ["POVVESK_README"]).read()
    section = text[text.index("\n### Python\n"):]
    return re.search(r"^```python\n(.*?)^```$", section, re.S | re.M).group(1)


def test_readme_program(tmp_path):
    program = readme_program()
    assert "povvesk.pack(" in program
    (tmp_path / "pack.py").write_text(program)
    done = subprocess.run([sys.executable, "pack.py"], cwd=tmp_path, capture_output=True,
                          text=True, check=True)
    said, again = done.stdout.splitlines()
    # As the README's C++ program says it for the same packing.
    assert said == "3000 of 3000 spheres, volume 27004062"
    assert again == ("povvesk --batch --seed 4711 --ray-tracer 1 --bounds 3 --depth 400 "
                     "--textures 1 --spheres 3000 --min-radius 0.01 --max-radius 75 "
                     "--distribution 1 vesk.inc")
    (tmp_path / "again").mkdir()
    subprocess.run([os.path.abspath(os.environ["POVVESK"])] + again.split()[1:],
                   cwd=tmp_path / "again", check=True, capture_output=True)
    assert (tmp_path / "vesk.inc").read_bytes() == (tmp_path / "again" / "vesk.inc").read_bytes()
