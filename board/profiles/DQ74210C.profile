# DQ74210C: a 742 chipset board, ATX, STRAYN6E, dual-core processor; zone 3 locked by the
# program on this chipset.

[board]
name = DQ74210C
description = 742 chipset, ATX, STRAYN6E, dual-core processor
firmware_version = DQ74210C.86A.0305.2005.0915.0900
firmware_vendor = Orvane Corporation
firmware_date = 09/15/2005
vendor = Orvane Corporation
product = DQ74210C
version = C23456-302
serial = BTDQ53700222
system_vendor = Orvane Corporation
system_product = Orvane Desktop DQ74210C
system_version = 1.0
system_serial = ODQ7421050222
form_factor = ATX
monitor_chip = STRAYN6E
fan_lock = 0

[processor]
brand = Orvane(R) Pentavane(TM) D CPU 2.80GHz
vendor_id = OrvaneGenuine
family = 15
model = 4
stepping = 7
info = ardane
multiplier = 14
multiplier_min = 14
multiplier_max = 14
tcontrol = 70
logical_processors = 2
cores = 2
tdp = 95
vid = 1.3250
l2_cache = 2048
socket = LGA775

[clock]
type = 1
mode = default
base = 200, 100, 33.33
fsb_steps = percent 10 5
pcie_steps = 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110
pci_steps = 33.33, 34, 34.67, 35.33
pci_follows_pcie = no
fsb_override_kr2 = no

[memory]
type = DDR2
frequencies = 533, 667
default_frequency = 533
timings = 4, 4, 4, 12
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
voltages = Vccp:1.325, +1.5V:1.5, +1.8V:1.8, +3.3V:3.3, +5V:5, +12V:12, 5VSB:5

[thermal]
ambient = 26
zone_processor = 50, 20, 80
zone_2 = 45, 13.33, 65
zone_3 = 55, 13.33, 75
