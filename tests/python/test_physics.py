# SPDX-License-Identifier: GPL-3.0-or-later
# The transfer physics' keywords of veldarin.fly and veldarin.sweep against veldarin-flight's
# options: the same flights, the same rows.
import io

import numpy as np
import pytest

import veldarin
from conftest import assert_same_columns, read_sweep_csv, run_cli

SWITCHES = ("j2", "circular_start", "shadow", "sun_turning")


def physics_args(options):
    """fly()'s keywords as veldarin-flight's options; a switch is a flag of its own."""
    args = []
    for name, value in options.items():
        flag = "--" + name.replace("_", "-")
        if name in SWITCHES:
            args += [flag] if value else []
        else:
            args += [flag, value]
    return args


# Short flights with each term and all of them; the ends include the target orbit's.
FLIGHTS = {
    "prograde": {"steering": "prograde", "radius_end": 8e6},
    "retrograde": {"steering": "retrograde", "radius_bgn": 2e7, "v": 4464.3, "radius_end": 3e7, "discret": 9,
                   "max_evaluations": 50000},
    "inertial": {"steering": "inertial", "tetta": 30, "radius_end": 7e6},
    "j2 circular": {"j2": True, "circular_start": True, "radius_end": 7e6},
    "shadow turning": {"model": "variable", "shadow": True, "sun_angle": 120, "sun_turning": True,
                       "radius_end": 7.5e6},
    "all": {"steering": "prograde", "j2": True, "circular_start": True, "shadow": True, "sun_angle": 45,
            "radius_end": 7.5e6},
    "target orbit": {"steering": "prograde", "target_a": 7e6, "target_e": 0.01, "target_a_tol": 5000,
                     "target_e_tol": 0.01, "radius_end": 1e12},
    "qlaw": {"steering": "qlaw", "target_a": 7e6, "target_e": 0, "radius_end": 1e12},
    "3-d": {"steering": "prograde", "inclination": 28.5, "raan": 40, "j2": True, "shadow": True, "obliquity": 23.44,
            "radius_end": 7.2e6},
    "qlaw 3-d": {"steering": "qlaw", "inclination": 10, "target_a": 9e6, "target_i": 8, "qlaw_weight_i": 2,
                 "acceleration": 0.05, "radius_end": 1e8},
    "edelbaum": {"steering": "edelbaum", "inclination": 10, "target_a": 9e6, "target_i": 8, "acceleration": 0.05,
                 "radius_end": 1e8},
}


def fly_equals_the_csv(options, status=0):
    """veldarin.fly(**options)'s arrays against the command line's CSV of the same flight, which
    ends with status; the CSV's head and the arrays."""
    got, csv, error = run_cli("--format", "csv", *physics_args(options), check=False)
    assert got == status, error
    header, _, rows = csv.partition("\r\n")
    expected = np.loadtxt(io.StringIO(rows), delimiter=",", dtype=np.float64, ndmin=2)
    result = veldarin.fly(**options)
    assert list(result) == header.split(",")
    for k, name in enumerate(result):
        assert np.array_equal(result[name], expected[:, k]), name
    return header, result


@pytest.mark.parametrize("options", FLIGHTS.values(), ids=FLIGHTS.keys())
def test_summary_equals_the_command_line(options):
    _, line, _ = run_cli(*physics_args(options), check=False)
    result = veldarin.fly(points=False, **options)
    assert result.summary == line.rstrip("\n")
    assert "thrust_s=" in result.summary and "shadow_s=" in result.summary


def test_physics_times_are_attributes_only_with_the_physics():
    shadowed = veldarin.fly(points=False, shadow=True, radius_end=7e6)
    assert shadowed.thrust_s == shadowed.fields["thrust_s"] and shadowed.shadow_s > 0
    with pytest.raises(AttributeError):
        veldarin.fly(points=False, radius_end=7e6).thrust_s


def test_target_orbit_ends_on_its_word():
    result = veldarin.fly(points=False, **FLIGHTS["target orbit"])
    assert result.end == "orbit"
    status, _, _ = run_cli(*physics_args(FLIGHTS["target orbit"]), check=False)
    assert status == 8


def test_edelbaum_ends_on_its_own_word_at_its_velocity_change():
    result = veldarin.fly(points=False, **FLIGHTS["edelbaum"])
    assert result.end == "law"
    assert result.fields["i_deg"] == pytest.approx(8, abs=0.1)
    status, _, _ = run_cli(*physics_args(FLIGHTS["edelbaum"]), check=False)
    assert status == 9


def test_shadow_stops_the_thrust_for_a_share_of_the_time():
    result = veldarin.fly(points=False, shadow=True, radius_end=7e6)
    fields = result.fields
    # Both run to the crossing the flight ends on.
    assert 0.3 < fields["shadow_s"] / fields["target_s"] < 0.45
    assert fields["thrust_s"] + fields["shadow_s"] == pytest.approx(fields["target_s"], rel=1e-12)


def test_sun_angle_sweep_equals_the_command_lines():
    base = {"shadow": True, "model": "variable", "radius_end": 7.2e6}
    status, out, _ = run_cli("--sweep", "sun-angle=0:330:12", *physics_args(base), "--jobs", 4)
    assert status == 0
    expected = read_sweep_csv(out)
    result = veldarin.sweep({"sun_angle": veldarin.sweep_values(0, 330, 12)}, jobs=4, **base)
    assert_same_columns(result, expected)
    # The Sun's direction moves the arcs, so the flights differ.
    assert len(set(expected["flight_s"])) > 1


def test_a_target_orbit_has_the_radius_end_only_when_given():
    # The target's apoapsis 4.5e7 m lies beyond the window's radius end, 42221790 m.
    target = {"steering": "qlaw", "target_a": 3e7, "target_e": 0.5}
    assert veldarin.fly(points=False, **target).results["end"] == "orbit"
    assert veldarin.fly(points=False, radius_end=4e7, **target).results["end"] == "radius"
    swept = veldarin.sweep({"target_a": [3e7]}, target_e=0.5, steering="qlaw")
    assert list(swept["end"]) == ["orbit"]


def test_switch_sweep_as_numbers():
    base = {"radius_end": 7e6}
    status, out, _ = run_cli("--sweep", "j2=0:1:2", *physics_args(base))
    assert status == 0
    result = veldarin.sweep({"j2": [0, 1]}, **base)
    assert_same_columns(result, read_sweep_csv(out))


@pytest.mark.parametrize("integrator", ["merson", "dop853"])
def test_points_carry_the_runs_thrust(integrator):
    """A Q-law flight that coasts by turns: the arrays are the CSV's, and where the velocity
    change stands still between two points the thrust is off at both."""
    options = {"steering": "qlaw", "target_a": 9e6, "target_e": 0.2, "qlaw_effectivity": 0.6, "discret": 5,
               "integrator": integrator}
    _, result = fly_equals_the_csv(options, status=8)
    on = result["thrust_on"] > 0
    flat = np.diff(result["dv_m_s"]) == 0
    assert not np.any(flat & (on[:-1] | on[1:]))
    assert np.count_nonzero(on[:-1] != on[1:]) > 100


def test_points_in_3d_equal_the_csv():
    """The 3-D columns come with a 3-D option only, and the arrays are the CSV's."""
    options = dict(FLIGHTS["3-d"], model="variable", discret=4)
    header, result = fly_equals_the_csv(options)
    assert header.endswith(",z_m,vz_m_s,i_deg,raan_deg,argp_deg,thrust_in_deg,thrust_out_deg")
    assert np.all(np.abs(result["i_deg"] - 28.5) < 0.5) and np.ptp(result["z_m"]) > 1e6
    assert result.fields["i_deg"] in result["i_deg"]  # the end's row, the target crossing
    assert "z_m" not in veldarin.fly(steering="prograde", radius_end=7e6)


@pytest.mark.parametrize("options", [{"steering": "sideways"}, {"sun_angle": 30}, {"steering": "qlaw"},
                                     {"target_e": 0.1}, {"obliquity": 23.44}, {"inclination": 181},
                                     {"raan": 360}],
                         ids=["law", "sun without shadow", "qlaw without target", "target e without a",
                              "obliquity without shadow", "inclination past 180", "raan of a whole turn"])
def test_refused_alike(options):
    status, _, error = run_cli(*physics_args(options), check=False)
    assert status == 2
    with pytest.raises(ValueError):
        veldarin.fly(points=False, **options)


def test_power_model_points_equal_the_csv():
    """The power model's columns come with it, the light with the cones, and the arrays are the CSV's."""
    options = dict(model="power", m0=1200, power=5000, power_decay=5, bus_power=200, power_min=4000, isp=1800,
                   efficiency=0.55, shadow=True, shadow_model="conical", duty="2400/5880",
                   steering="prograde", radius_end=6.8e6, discret=4)
    header, result = fly_equals_the_csv(options)
    assert header.endswith(",thrust_deg,thrust_on,power_w,light,throttle")
    # Dark, dim and full: the thruster's power follows the light, and is off below its floor.
    light, power = result["light"], result["power_w"]
    assert np.any(light == 0) and np.any((light > 0) & (light < 1)) and np.any(light == 1)
    assert np.all(power[light == 0] == 0) and np.all((power == 0) | (power >= 4000))
    assert result.fields["penumbra_s"] > 0 and 4000 < result.fields["mean_power_w"] < 4800
    assert "power_w" not in veldarin.fly(steering="prograde", radius_end=7e6)
    assert "light" not in veldarin.fly(model="power", radius_end=7e6)
