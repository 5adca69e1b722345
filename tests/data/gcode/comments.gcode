(Program from CAM)
; header comment
T1 M6 (T2 D=3 flat end mill F9999)
G0 X0 Y0 Z5 (rapid; to start)
G1 Z-1 F100 ; feed M3 T5
G1 X10(inline)Y5
N20 ;only a number and a comment
G1 X20 (unterminated T9 F1
G1 X30 (first) Y10 (second)
g1 x40 y20 (lower case words)
