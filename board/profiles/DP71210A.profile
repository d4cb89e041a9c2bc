# DP71210A: a 712 chipset board, ATX, STRAYN6E, single-core processor; nothing locked.

[board]
name = DP71210A
description = 712 chipset, ATX, STRAYN6E, single-core processor
firmware_version = DP71210A.86A.0210.2005.0601.1100
firmware_vendor = Orvane Corporation
firmware_date = 06/01/2005
vendor = Orvane Corporation
product = DP71210A
version = C12345-201
serial = BTDP51000111
system_vendor = Orvane Corporation
system_product = Orvane Desktop DP71210A
system_version = 1.0
system_serial = ODD7121050111
form_factor = ATX
monitor_chip = STRAYN6E
fan_lock = 0

[processor]
brand = Orvane(R) Pentavane(TM) 4 CPU 3.00GHz
vendor_id = OrvaneGenuine
family = 15
model = 4
stepping = 3
info = none
multiplier = 15
multiplier_min = 14
multiplier_max = 15
tcontrol = 70
logical_processors = 1
cores = 1
tdp = 84
vid = 1.3750
l2_cache = 1024
socket = LGA775

[clock]
type = 1
mode = default
base = 200, 100, 33.33
fsb_steps = percent 5 5
pcie_steps = 100, 101, 102, 103, 104, 105
pci_steps = 33.33, 34, 34.67
pci_follows_pcie = no
fsb_override_kr2 = no

[memory]
type = DDR2
frequencies = 400, 533
default_frequency = 533
timings = 4, 4, 4, 12
module0 = DIMM 1 | BANK 0 | Kestrel Memory | KM512M533D2 | 3D4E5F60 | 512
module1 = DIMM 2 | BANK 1 | Kestrel Memory | KM512M533D2 | 3D4E5F61 | 512

[sensors]
temperatures = 6, 4, 5
fans = 10:2400, 15:2000, 16:1600
# Zones of outputs 0, 1, 2 after power-on (0 processor, 1 zone 2, 2 zone 3, 3 always on):
# two system fans, both on zone 2.
fan_zones = 0, 2, 1
voltages = Vccp:1.375, +3.3V:3.3, +5V:5, +12V:12

[thermal]
ambient = 26
zone_processor = 55, 13.33, 70
zone_2 = 45, 13.33, 65
zone_3 = 55, 13.33, 75
