; Tessil demo in the parametric FC16 dialect: a centre hole and a bolt
; circle of P1 holes on the radius P2, drilled P5 deep. Load it with the
; filter "ISO G-kódy FC16"; change P1 and P2 for another size.
P1=8            ;pocet der (count of holes)
P2=30           ;polomer roztece (radius, mm)
P3=80           ;stred X
P4=60           ;stred Y
P5=-3           ;hloubka (depth, mm)
P6=0            ;cislo diry (hole number)
T1 ;vrtak 3 mm
G90
G0 X0 Y0 Z5
S12000 M3
CALL STRED
G26 L100 HP1
M5
G0 X0 Y0 Z5
M30

; one hole of the circle per run
N100 G0 X(P3+P2*COS(P6*360/P1)) Y(P4+P2*SIN(P6*360/P1))
G1 ZP5 F5
G0 Z5
P6=P6+1
M17

G29 STRED ;the centre hole
G0 XP3 YP4
G1 ZP5 F5
G0 Z5
RETURN
