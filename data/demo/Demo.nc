; Tessil demo: a square with a rounded corner, then four drilled holes
T1 (flat end mill 3 mm)
G90 G17
G0 X20 Y20 Z0
S12000 M3
M8
G0 Z-5
G1 Z-12 F5
G1 X140 F20
G1 Y70
G3 X110 Y100 I110 J70 (rounded corner, centre in work coordinates)
G1 X20
G1 Y20
G0 Z0
G81 X40 Y40 Z-20 F5
X120
Y80
X40
M9
M5
G0 X0 Y0
M30
