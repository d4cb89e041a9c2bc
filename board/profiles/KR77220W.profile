# KR77220W: desktop board with the 772 chipset, OEM code 73K, ATX form factor, STRAYN6E
# monitor chip, an unlocked dual-core processor; front-side bus chosen in whole MHz, PCI
# clock tied to PCI Express. The default board.

[board]
name = KR77220W
description = 772 chipset, OEM 73K, ATX, STRAYN6E, unlocked dual-core processor
firmware_version = KR77220W.73K.0123.2006.0815.1200
firmware_vendor = Orvane Corporation
firmware_date = 08/15/2006
vendor = Orvane Corporation
product = KR77220W
version = AAD67890-402
serial = BTKR62100123
system_vendor = Orvane Corporation
system_product = Orvane Desktop KR77220W
system_version = 1.0
system_serial = ODK7722061234
form_factor = ATX
monitor_chip = STRAYN6E
fan_lock = 0

[processor]
brand = Orvane(R) Corvane(TM)2 Duo CPU X6800 @ 2.93GHz
vendor_id = OrvaneGenuine
family = 6
model = 15
stepping = 6
info = unlocked ardane
multiplier = 11
multiplier_min = 6
multiplier_max = 14
tcontrol = 85
logical_processors = 2
cores = 2
tdp = 75
vid = 1.3250
l2_cache = 4096
socket = LGA775

[clock]
type = 1
mode = default
base = 266.67, 100, 33.33
fsb_steps = mhz 200 400
pcie_steps = 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110
pci_steps = 33.33, 33.67, 34, 34.33, 34.67, 35, 35.33, 35.67, 36, 36.33, 36.67
pci_follows_pcie = yes
fsb_override_kr2 = yes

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
voltages = Vccp:1.325, +1.5V:1.5, +1.8V:1.8, +3.3V:3.3, +5V:5, +12V:12, 5VSB:5

[thermal]
ambient = 26
zone_processor = 50, 20, 80
zone_2 = 45, 13.33, 65
zone_3 = 55, 13.33, 75
