#!/usr/bin/env python3
"""The helper's policies as packaged: the polkit action file is well-formed XML declaring the
fan-control action, allowed to no one but the active session's user; the bus policy is
well-formed and grants ownership of the helper's name in a root-only policy and nowhere else.

    check_helper_policies.py POLKIT_POLICY BUS_POLICY
"""
import sys
import xml.etree.ElementTree as ET

NAME = "org.qmon.Helper1"
ACTION = "org.qmon.fan-control"


def main(polkit_file, bus_file):
    problems = []
    try:
        polkit = ET.parse(polkit_file).getroot()
        bus = ET.parse(bus_file).getroot()
    except ET.ParseError as e:
        print("not well-formed XML: %s" % e, file=sys.stderr)
        return 1

    actions = {a.get("id"): a for a in polkit.iter("action")}
    if polkit.tag != "policyconfig" or ACTION not in actions:
        problems.append("%s declares no action %s" % (polkit_file, ACTION))
    else:
        defaults = actions[ACTION].find("defaults")
        wanted = {"allow_any": "no", "allow_inactive": "no", "allow_active": "yes"}
        found = {k: (defaults.findtext(k) or "").strip() for k in wanted} if defaults else {}
        if found != wanted:
            problems.append("%s: defaults %s, not %s" % (ACTION, found, wanted))

    if bus.tag != "busconfig":
        problems.append("%s is no bus configuration" % bus_file)
    owners = []
    for policy in bus.iter("policy"):
        for allow in policy.iter("allow"):
            own = allow.get("own")
            prefix = allow.get("own_prefix")
            if own in (NAME, "*") or (prefix is not None and NAME.startswith(prefix)):
                owners.append(dict(policy.attrib))
    if owners != [{"user": "root"}]:
        problems.append("%s may be owned under %s, not only by root" % (NAME, owners))

    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
