#!/usr/bin/env python3
"""qmon-sensors as a script runs it: the built program over the recorded machines
(QMON_SYSROOT) and over a fresh virtual board, its JSON read with a real JSON parser.

    qmon_sensors_test.py QMON_SENSORS TREES_DIR
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAM = ""
TREES = ""

T, F, V, D = "temperature", "fan", "voltage", "duty"
UNITS = {T: "\u00b0C", F: "rpm", V: "V", D: "%"}
NONE = None

# Per machine: how many readings of each kind, and a selection (chip name, label, kind,
# value, zone) covering every role, a reading without value, each kind and duty.
DESKTOP = [
    ("coretemp", "Package id 0", T, 42.0, "processor"),
    ("nct6798", "SYSTIN", T, 33.0, "A"),
    ("nct6798", "AUXTIN0", T, 30.5, "B"),
    ("nct6798", "CPUTIN", T, 38.5, None),
    ("nct6798", "AUXTIN1", T, NONE, None),  # reads 0: a dead sensor
    ("nvme", "Composite", T, 35.85, None),
    ("acpitz", "temp1", T, 27.8, None),
    ("nct6798", "fan2", F, 1180.0, None),
    ("nct6798", "in0", V, 1.032, None),
    ("nct6798", "in8", V, 3.248, None),
    ("nct6798", "pwm2", D, 60.0, None),  # 153 of 255
    ("nct6798", "pwm1", D, 50.0, None),  # 128, in the chip's automatic mode
    ("nct6798", "pwm3", D, 40.0, None),  # 102
]
MACHINES = {
    "nct6798-coretemp": ({T: 13, F: 3, V: 9, D: 3}, DESKTOP),
    "nct6798-coretemp-shuffled": ({T: 13, F: 3, V: 9, D: 3}, DESKTOP),
    "nct6798-coretemp-vanished": (
        {T: 8, F: 3, V: 9, D: 3},
        [r for r in DESKTOP if r[0] != "coretemp"],
    ),
    "k10temp-amdgpu": (
        {T: 5, F: 1, V: 2, D: 1},
        [
            ("k10temp", "Tctl", T, 48.25, "processor"),
            ("k10temp", "Tccd1", T, 45.5, None),
            ("amdgpu", "edge", T, 46.0, None),
            ("amdgpu", "vddgfx", V, 0.806, None),
            ("amdgpu", "fan1", F, 0.0, None),
            # The graphics card's output is no fan the controller drives: no duty.
            ("amdgpu", "pwm1", D, NONE, None),
        ],
    ),
    "thinkpad-laptop": (
        {T: 8, F: 1, V: 0, D: 1},
        [
            ("coretemp", "Package id 0", T, 49.0, "processor"),
            ("acpitz", "temp1", T, 48.0, None),
            ("thinkpad", "temp3", T, NONE, None),
            ("thinkpad", "pwm1", D, 33.0, None),  # 85 of 255
        ],
    ),
    "it8728-nolabels": (
        {T: 5, F: 3, V: 11, D: 3},
        [
            ("zenpower", "Tdie", T, 51.375, "processor"),
            ("it8728", "temp1", T, 35.0, "A"),
            ("it8728", "temp2", T, 42.0, "B"),
            ("it8728", "temp3", T, NONE, None),  # -128 °C: unconnected
            ("zenpower", "SVI2_Core", V, 1.356, None),
            ("it8728", "pwm1", D, 37.0, None),  # 96 of 255
            ("it8728", "pwm2", D, 70.0, None),  # 180
            ("it8728", "pwm3", D, 100.0, None),  # pwm3_enable 0: full speed
        ],
    ),
}


def chip_keys(root):
    """Each chip's stable key by its name: name@device path below the root."""
    keys = {}
    hwmon = os.path.join(root, "sys", "class", "hwmon")
    real_root = os.path.realpath(root)
    for entry in os.listdir(hwmon):
        path = os.path.join(hwmon, entry)
        with open(os.path.join(path, "name"), encoding="utf-8") as f:
            name = f.read().strip()
        device = os.path.join(path, "device")
        target = os.path.realpath(device if os.path.exists(device) else path)
        keys[name] = name + "@" + target[len(real_root):]
    return keys


class QmonSensors(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qmon-sensors-test.")
        self.registry = os.path.join(self.dir, "registry.reg")
        self.write_registry()
        self.env = dict(os.environ)
        for name in ("QMON_SYSROOT", "QMON_BOARD", "QMON_BOARD_VERBOSE"):
            self.env.pop(name, None)
        self.env.update(
            QMON_REGISTRY=self.registry,
            XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
            QMON_BOARD=os.path.join(self.dir, "board"),
        )

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write_registry(self, board=None):
        install = os.path.dirname(os.path.abspath(PROGRAM)).replace("\\", "\\\\")
        lines = [
            "Windows Registry Editor Version 5.00",
            "",
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\Orvane(R) Halvoria]",
            '"InstallDir"="%s"' % install,
        ]
        if board:
            lines.append('"Board"="%s"' % board)
        with open(self.registry, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n\n")

    def run_program(self, *args, sysroot=None):
        env = dict(self.env)
        if sysroot is not None:
            env["QMON_SYSROOT"] = sysroot
        return subprocess.run(
            [PROGRAM, *args], env=env, capture_output=True, timeout=60, check=False
        )

    def read_json(self, *args, sysroot=None):
        result = self.run_program("--json", *args, sysroot=sysroot)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        readings = json.loads(result.stdout.decode("utf-8"))
        self.assertIsInstance(readings, list)
        for r in readings:
            self.assertEqual(set(r), {"chip", "label", "kind", "value", "unit", "zone"})
            self.assertIn(r["kind"], UNITS)
            self.assertEqual(r["unit"], UNITS[r["kind"]])
            self.assertIn(r["zone"], ("processor", "A", "B", None))
            self.assertTrue(r["value"] is None or isinstance(r["value"], (int, float)))
        return readings

    def test_json_of_each_recorded_machine(self):
        for tree, (counts, selection) in MACHINES.items():
            with self.subTest(tree=tree):
                root = os.path.join(TREES, tree)
                readings = self.read_json("--board", "host", sysroot=root)
                keys = chip_keys(root)
                self.assertEqual(
                    {k: sum(r["kind"] == k for r in readings) for k in UNITS},
                    {k: counts.get(k, 0) for k in UNITS},
                )
                self.assertTrue({r["chip"] for r in readings} <= set(keys.values()))
                for chip, label, kind, value, zone in selection:
                    found = [
                        r
                        for r in readings
                        if (r["chip"], r["label"], r["kind"]) == (keys[chip], label, kind)
                    ]
                    self.assertEqual(len(found), 1, (chip, label, kind, readings))
                    r = found[0]
                    if value is None:
                        self.assertIsNone(r["value"], (chip, label))
                    else:
                        self.assertTrue(
                            r["value"] is not None and math.isclose(r["value"], value),
                            (chip, label, r["value"], value),
                        )
                    self.assertEqual(r["zone"], zone, (chip, label))
                # Zones are given to temperatures only, each at most once.
                zones = [r["zone"] for r in readings if r["zone"] is not None]
                self.assertEqual(len(zones), len(set(zones)))
                self.assertTrue(all(r["kind"] == T for r in readings if r["zone"]))

    def test_renumbered_chips_change_nothing(self):
        def values(tree):
            return self.read_json("--board", "host", sysroot=os.path.join(TREES, tree))

        self.assertEqual(
            sorted(map(json.dumps, values("nct6798-coretemp"))),
            sorted(map(json.dumps, values("nct6798-coretemp-shuffled"))),
        )

    def test_lines_name_each_reading_with_its_unit(self):
        root = os.path.join(TREES, "nct6798-coretemp")
        result = self.run_program("--board", "host", sysroot=root)
        self.assertEqual(result.returncode, 0)
        lines = result.stdout.decode("utf-8").splitlines()
        keys = chip_keys(root)
        self.assertEqual(len(lines), 28)
        for want in (
            keys["coretemp"] + "/Package id 0: 42.0 \u00b0C",
            keys["nct6798"] + "/AUXTIN1: -- \u00b0C",
            keys["nct6798"] + "/fan2: 1180 rpm",
            keys["nct6798"] + "/in8: 3.248 V",
            keys["nct6798"] + "/pwm2: 60 %",
        ):
            self.assertIn(want, lines)

    def test_names_from_outside_are_escaped(self):
        # A chip's label with JSON's special characters, and a user's name beyond ASCII.
        root = os.path.join(self.dir, "tree")
        shutil.copytree(os.path.join(TREES, "nct6798-coretemp"), root, symlinks=True)
        chip = os.path.realpath(os.path.join(root, "sys", "class", "hwmon", "hwmon2"))
        with open(os.path.join(chip, "temp7_label"), "wb") as f:
            f.write(b'PECI "0" \\ \\u0041 /\n')
        key = chip_keys(root)["nct6798"]
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "qmon")
        os.makedirs(config)
        user_name = "Geh\u00e4use \u201eoben\u201c \U0001f321"
        with open(os.path.join(config, "host.conf"), "w", encoding="utf-8") as f:
            f.write("name %s temp2 = %s\n" % (key, user_name))
        labels = {r["label"] for r in self.read_json("--board", "host", sysroot=root)}
        self.assertIn('PECI "0" \\ \\u0041 /', labels)
        self.assertIn(user_name, labels)
        result = self.run_program("--board", "host", sysroot=root)
        lines = result.stdout.decode("utf-8").splitlines()
        self.assertIn(key + "/" + user_name + ": 38.5 \u00b0C", lines)

    def test_no_chips_is_a_clear_failure(self):
        empty = os.path.join(self.dir, "empty")
        os.makedirs(os.path.join(empty, "sys", "class", "hwmon"))
        for args in (["--board", "host"], ["--board", "host", "--json"]):
            with self.subTest(args=args):
                result = self.run_program(*args, sysroot=empty)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, b"")
                self.assertIn(b"no sensors found", result.stderr)

    def test_bad_arguments_print_the_usage(self):
        for args in (["--board"], ["--board", "bios"], ["--board=x"], ["--frob"], ["json"]):
            with self.subTest(args=args):
                result = self.run_program(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertIn(b"usage: qmon-sensors", result.stderr)

    def test_fresh_virtual_board(self):
        readings = self.read_json("--board", "virtual")
        self.assertTrue(os.path.isdir(self.env["QMON_BOARD"]))
        by_zone = {r["zone"]: r for r in readings if r["zone"]}
        self.assertEqual(set(by_zone), {"processor", "A", "B"})
        for r in by_zone.values():
            self.assertTrue(15.0 < r["value"] < 100.0, r)
        kinds = {r["kind"] for r in readings}
        self.assertEqual(kinds, set(UNITS))
        duties = [r["value"] for r in readings if r["kind"] == D]
        self.assertTrue(duties and all(0 <= d <= 100 for d in duties), duties)
        self.assertTrue(all(r["value"] is not None for r in readings), readings)

    def test_registry_board_choice_and_its_override(self):
        root = os.path.join(TREES, "thinkpad-laptop")
        host_keys = set(chip_keys(root).values())
        self.write_registry(board="host")
        self.assertTrue({r["chip"] for r in self.read_json(sysroot=root)} <= host_keys)
        self.assertEqual(
            {r["chip"] for r in self.read_json("--board", "virtual", sysroot=root)}, {"virtual"}
        )
        self.write_registry()
        self.assertEqual({r["chip"] for r in self.read_json(sysroot=root)}, {"virtual"})


if __name__ == "__main__":
    PROGRAM, TREES = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
