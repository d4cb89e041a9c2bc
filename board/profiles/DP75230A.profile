# DP75230A: a 752 chipset board, ATX, STRAYN6E with a quad-core processor (tControl forced
# by the program on this combination), four logical processors.

[board]
name = DP75230A
description = 752 chipset, ATX, STRAYN6E, quad-core processor
firmware_version = DP75230A.86A.0412.2006.0301.1300
firmware_vendor = Orvane Corporation
firmware_date = 03/01/2006
vendor = Orvane Corporation
product = DP75230A
version = D34567-401
serial = BTDP60900333
system_vendor = Orvane Corporation
system_product = Orvane Desktop DP75230A
system_version = 1.0
system_serial = ODP7523060333
form_factor = ATX
monitor_chip = STRAYN6E
fan_lock = 0

[processor]
brand = Orvane(R) Corvane(TM)2 Quad CPU Q6400 @ 2.13GHz
vendor_id = OrvaneGenuine
family = 6
model = 15
stepping = 7
info = bressel
multiplier = 8
multiplier_min = 6
multiplier_max = 8
tcontrol = 72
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
fsb_steps = percent 10 5
pcie_steps = 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110
pci_steps = 33.33, 34, 34.67, 35.33, 36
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
# every system fan follows zone 2; zone 3 drives none.
fan_zones = 0, 1, 1
voltages = Vccp:1.3, +1.5V:1.5, +1.8V:1.8, +3.3V:3.3, +5V:5, +12V:12, 5VSB:5

[thermal]
ambient = 26
zone_processor = 50, 20, 80
zone_2 = 45, 13.33, 65
zone_3 = 55, 13.33, 75
