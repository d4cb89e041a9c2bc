# KR77210W: the 772 chipset with OEM code 73K as the lower model: ATX, STRAYN6E, a locked
# single-core processor without the unconstrained bit; front-side bus in percentage steps.

[board]
name = KR77210W
description = 772 chipset, OEM 73K, ATX, STRAYN6E, locked single-core processor
firmware_version = KR77210W.73K.0118.2006.0712.1000
firmware_vendor = Orvane Corporation
firmware_date = 07/12/2006
vendor = Orvane Corporation
product = KR77210W
version = AAD67880-301
serial = BTKR62000456
system_vendor = Orvane Corporation
system_product = Orvane Desktop KR77210W
system_version = 1.0
system_serial = ODK7721060456
form_factor = ATX
monitor_chip = STRAYN6E
fan_lock = 0

[processor]
brand = Orvane(R) Corvane(TM) Solo CPU S420 @ 1.60GHz
vendor_id = OrvaneGenuine
family = 6
model = 22
stepping = 1
info = none
multiplier = 8
multiplier_min = 8
multiplier_max = 8
tcontrol = 80
logical_processors = 1
cores = 1
tdp = 35
vid = 1.2500
l2_cache = 512
socket = LGA775

[clock]
type = 1
mode = default
base = 200, 100, 33.33
fsb_steps = percent 10 5
pcie_steps = 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110
pci_steps = 33.33, 34, 34.67, 35.33, 36, 36.67
pci_follows_pcie = no
fsb_override_kr2 = no

[memory]
type = DDR2
frequencies = 533, 667
default_frequency = 533
timings = 4, 4, 4, 12
module0 = DIMM 1 | BANK 0 | Kestrel Memory | KM1G533D2-4 | 1B2C3D4E | 1024
module1 = DIMM 2 | BANK 1 | | | | 0

[sensors]
temperatures = 6, 4, 5
fans = 10:2600, 15:1800, 16:1800
# Zones of outputs 0, 1, 2 after power-on (0 processor, 1 zone 2, 2 zone 3, 3 always on):
# every system fan follows zone 2; zone 3 drives none.
fan_zones = 0, 1, 1
voltages = Vccp:1.25, +3.3V:3.3, +5V:5, +12V:12

[thermal]
ambient = 26
zone_processor = 50, 16, 78
zone_2 = 45, 13.33, 65
zone_3 = 55, 13.33, 75
