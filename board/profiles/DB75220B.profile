# DB75220B: a 752 chipset board in the BTX form factor with the STRAYN6P chip and an
# unconstrained, unlocked dual-core processor reporting absolute temperatures; its clock
# generator runs in free mode, taking new frequencies at once.

[board]
name = DB75220B
description = 752 chipset, BTX, STRAYN6P, unconstrained unlocked dual-core processor
firmware_version = DB75220B.86A.0398.2006.0201.1200
firmware_vendor = Orvane Corporation
firmware_date = 02/01/2006
vendor = Orvane Corporation
product = DB75220B
version = D45678-402
serial = BTDB60500444
system_vendor = Orvane Corporation
system_product = Orvane Desktop DB75220B
system_version = 1.0
system_serial = ODB7522060444
form_factor = BTX
monitor_chip = STRAYN6P
fan_lock = 0

[processor]
brand = Orvane(R) Corvane(TM) Duo CPU T2600 @ 2.16GHz
vendor_id = OrvaneGenuine
family = 6
model = 14
stepping = 8
info = unconstrained unlocked
multiplier = 13
multiplier_min = 6
multiplier_max = 14
tcontrol = 85
logical_processors = 2
cores = 2
tdp = 45
vid = 1.2750
l2_cache = 2048
socket = LGA775

[clock]
type = 1
mode = free
base = 166.67, 100, 33.33
fsb_steps = percent 10 5
pcie_steps = 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110
pci_steps = 33.33, 34, 34.67
pci_follows_pcie = no
fsb_override_kr2 = no

[memory]
type = DDR2
frequencies = 533, 667, 800
default_frequency = 667
timings = 5, 5, 5, 15
module0 = DIMM 1 | BANK 0 | Kestrel Memory | KM2G667D2-5 | 0A1B2C3D | 1024
module1 = DIMM 2 | BANK 1 | Kestrel Memory | KM2G667D2-5 | 0A1B2C3E | 1024
module2 = DIMM 3 | BANK 2 | | | | 0
module3 = DIMM 4 | BANK 3 | | | | 0

[sensors]
temperatures = 6, 4, 5
fans = 10:3200, 11:2400, 15:1900, 16:1900
# Zones of outputs 0, 1, 2 after power-on (0 processor, 1 zone 2, 2 zone 3, 3 always on):
# the two fans on output 2 follow zone 2, the fan on output 1 zone 3.
fan_zones = 0, 2, 1
voltages = Vccp:1.275, +1.5V:1.5, +1.8V:1.8, +3.3V:3.3, +5V:5, +12V:12, 5VSB:5

[thermal]
ambient = 26
zone_processor = 50, 20, 80
zone_2 = 90, 2, 110
zone_3 = 50, 2, 63
