# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install puts the package where the system's Python finds it, and it flies from there.
import os
import subprocess

PYTHON = "/usr/bin/python3"


def site_dirs(prefix):
    """The system Python's package folders under prefix."""
    code = "import site; print('\\n'.join(site.getsitepackages()))"
    paths = subprocess.run([PYTHON, "-S", "-c", code], capture_output=True, text=True, check=True).stdout.split()
    return [p for p in paths if p.startswith(prefix + "/")]


def test_installed_package_imports_from_the_install(tmp_path):
    prefix = os.environ["VELDARIN_INSTALL_PREFIX"]
    env = {**os.environ, "DESTDIR": str(tmp_path)}
    subprocess.run([os.environ["VELDARIN_CMAKE"], "--install", os.environ["VELDARIN_BUILD_DIR"]],
                   env=env, check=True, capture_output=True)
    installed = [d for d in site_dirs(prefix) if os.path.isdir(str(tmp_path) + d + "/veldarin")]
    assert installed, f"no veldarin in {site_dirs(prefix)} under {tmp_path}"
    root = str(tmp_path) + installed[0]
    check = ("import sys, veldarin; assert veldarin.__file__.startswith(sys.argv[1]), veldarin.__file__; "
             "assert veldarin._veldarin.__file__.startswith(sys.argv[1]); "
             "print(veldarin.fly(radius_end=7e6, points=False).end)")
    clean = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    out = subprocess.run([PYTHON, "-c", f"import sys; sys.path.insert(0, {root!r}); exec({check!r})", root],
                         env=clean, capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    assert out.stdout == "radius\n"
