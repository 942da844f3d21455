#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The flights the README and --help show with what they print, flown: the printed lines
must be what the program prints now.
   documented_examples.py README.md VELDARIN-FLIGHT"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

readme, program = sys.argv[1], os.path.abspath(sys.argv[2])
failures = 0


def check(where, args, shown):
    global failures
    with tempfile.TemporaryDirectory() as out:
        words = [w.replace("$out", out) for w in shlex.split(args)]
        run = subprocess.run([program] + words, capture_output=True, text=True, cwd=out)
    printed = " ".join(run.stdout.split())
    if printed != " ".join(shown.split()):
        failures += 1
        print(f"FAIL: {where}: veldarin-flight {args}\n  shows  {shown}\n  prints {printed}", file=sys.stderr)


# README: a line "build/cli/veldarin-flight ARGS" and under it "# end=...".
lines = open(readme, encoding="utf-8").read().splitlines()
readme_cases = 0
for k, line in enumerate(lines[:-1]):
    command = re.match(r"^build/cli/veldarin-flight(.*)$", line)
    if command and lines[k + 1].startswith("# end="):
        readme_cases += 1
        check(f"README.md:{k + 1}", command.group(1).strip(), lines[k + 1][2:])

# --help: "  veldarin-flight ARGS" and under it lines indented by four holding end=...
help_lines = subprocess.run([program, "--help"], capture_output=True, text=True).stdout.splitlines()
help_cases = 0
for k, line in enumerate(help_lines):
    command = re.match(r"^  veldarin-flight (.*)$", line)
    if not command or k + 1 >= len(help_lines) or not help_lines[k + 1].startswith("    end="):
        continue
    shown = []
    for more in help_lines[k + 1:]:
        if not more.startswith("    "):
            break
        shown.append(more.strip())
    help_cases += 1
    check(f"--help line {k + 1}", command.group(1), " ".join(shown))

# The examples that must be there: the two of the window's flight and the two transfer ones.
if readme_cases < 4 or help_cases < 2:
    failures += 1
    print(f"FAIL: {readme_cases} README examples and {help_cases} --help examples with their output", file=sys.stderr)
print(f"documented examples: {readme_cases} in the README, {help_cases} in --help, {failures} failures")
sys.exit(1 if failures else 0)
