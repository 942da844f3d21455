# SPDX-License-Identifier: GPL-3.0-or-later
"""Flight time and propellant of the variable-mass example flight against the thrust
angle and the mass flow, from one sweep, drawn with matplotlib.

    PYTHONPATH=build/python /usr/bin/python3 docs/examples/sweep_plot.py [PICTURE.png]
"""

import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt

import veldarin

DAY = 86400.0

# The product of the two, the angle outermost, as veldarin-flight --sweep tetta=... --sweep dmdt=...
grid = {"tetta": veldarin.sweep_values(160, 200, 17), "dmdt": [0.0005, 0.001, 0.002]}
rows = veldarin.sweep(grid, model="variable").to_pandas()
reached = rows[rows["end"] == "radius"]

figure, (time_axes, fuel_axes) = plt.subplots(2, 1, sharex=True, figsize=(7, 6), layout="constrained")
for dmdt, flights in reached.groupby("dmdt"):
    label = f"ṁ = {dmdt:g} kg/s"
    time_axes.plot(flights["tetta"], flights["flight_s"] / DAY, marker="o", label=label)
    fuel_axes.plot(flights["tetta"], flights["propellant_kg"], marker="o", label=label)
time_axes.set_ylabel("flight time, days")
fuel_axes.set_ylabel("propellant, kg")
fuel_axes.set_xlabel("thrust angle Tetta, degrees")
time_axes.legend()
time_axes.set_title(f"Variable mass: {len(rows)} flights, {len(reached)} reach the target")
for axes in (time_axes, fuel_axes):
    axes.grid(True, alpha=0.3)

picture = sys.argv[1] if len(sys.argv) > 1 else "sweep.png"
figure.savefig(picture, dpi=100)
print(f"{picture}: {len(rows)} flights; the shortest: "
      f"{reached['flight_s'].min() / DAY:.1f} days at Tetta {reached.loc[reached['flight_s'].idxmin(), 'tetta']:g}")
