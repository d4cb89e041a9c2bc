# KS77240B: the 772 chipset with another OEM code (86A), BTX, STRAYN6P monitor chip and an
# unconstrained quad-core processor, so the processor temperature is reported as an offset
# below tControl.

[board]
name = KS77240B
description = 772 chipset, OEM 86A, BTX, STRAYN6P, quad-core offset temperatures
firmware_version = KS77240B.86A.0456.2006.1102.1500
firmware_vendor = Orvane Corporation
firmware_date = 11/02/2006
vendor = Orvane Corporation
product = KS77240B
version = D41234-502
serial = BTKS63300789
system_vendor = Orvane Corporation
system_product = Orvane Workstation KS77240B
system_version = 1.0
system_serial = OWK7724060789
form_factor = BTX
monitor_chip = STRAYN6P
fan_lock = 0

[processor]
brand = Orvane(R) Corvane(TM)2 Quad CPU Q6600 @ 2.40GHz
vendor_id = OrvaneGenuine
family = 6
model = 15
stepping = 11
info = unconstrained bressel
multiplier = 9
multiplier_min = 6
multiplier_max = 9
tcontrol = 90
logical_processors = 4
cores = 4
tdp = 105
vid = 1.3000
l2_cache = 8192
socket = LGA775

[clock]
type = 1
mode = default
base = 266.67, 100, 33.33
fsb_steps = percent 15 10
pcie_steps = 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110
pci_steps = 33.33, 34, 34.67, 35.33, 36, 36.67
pci_follows_pcie = no
fsb_override_kr2 = no

[memory]
type = DDR2
frequencies = 667, 800
default_frequency = 800
timings = 5, 5, 5, 18
module0 = DIMM 1 | BANK 0 | Kestrel Memory | KM2G800D2-5 | 2C3D4E5F | 2048
module1 = DIMM 2 | BANK 1 | Kestrel Memory | KM2G800D2-5 | 2C3D4E60 | 2048
module2 = DIMM 3 | BANK 2 | | | | 0
module3 = DIMM 4 | BANK 3 | | | | 0

[sensors]
temperatures = 6, 4, 5
fans = 10:3200, 15:1900, 16:1900
# Zones of outputs 0, 1, 2 after power-on (0 processor, 1 zone 2, 2 zone 3, 3 always on):
# two system fans, both on zone 2; zone 3 drives none.
fan_zones = 0, 1, 1
voltages = Vccp:1.3, +1.5V:1.5, +1.8V:1.8, +3.3V:3.3, +5V:5, +12V:12, 5VSB:5

[thermal]
ambient = 26
zone_processor = -20, 13.33, -3
zone_2 = 90, 2, 110
zone_3 = 50, 2, 63
