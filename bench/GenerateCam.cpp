// Writes a CAM-like G-code program of a given number of lines, the input of
// the translator benchmark: mostly modal feed moves of four decimals, plunges,
// arcs with their centre, feed changes, retracts, comments and tool changes,
// as a milling post-processor writes them. Arc centres are absolute (G90.1)
// and every arc is a true circle, so that other interpreters read the same
// file without errors. The same count and seed give the same file.
//
//   gen_cam LINES OUT [SEED]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gen_cam LINES OUT [SEED]\n");
    return 2;
  }
  long lines = std::atol(argv[1]);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::mt19937_64 random(argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1);
  std::uniform_real_distribution<double> unit(0, 1);

  long written = 0;
  auto line = [&](const char* format, auto... values) {
    std::fprintf(out, format, values...);
    std::fputs("\r\n", out);
    ++written;
  };

  line("%%");
  line("(CAM-like program, %ld lines)", lines);
  line("G21 G90 G90.1 G17 G40 G80");
  double x = 10, y = 10, z = 5;
  int tool = 1;
  line("T%d M6 (flat end mill %d mm)", tool, 3);
  line("S12000 M3");
  line("G0 X%.4f Y%.4f Z%.4f", x, y, z);
  z = -1;
  line("G1 Z%.4f F300", z);

  const double kPi = 3.14159265358979323846;
  int modal = 1;  // the motion code in force: a plain move after an arc or a rapid names G1
  auto feed = [&modal]() {
    const char* g = modal == 1 ? "" : "G1 ";
    modal = 1;
    return g;
  };
  while (written < lines - 4) {
    double r = unit(random);
    // Stay inside a 180 x 120 field.
    // Positions stay on the 0.0001 grid the file is written in.
    auto grid = [](double v) { return std::round(v * 1e4) / 1e4; };
    double dx = grid((unit(random) - 0.5) * 4), dy = grid((unit(random) - 0.5) * 4);
    if (x + dx < 1 || x + dx > 179) dx = -dx;
    if (y + dy < 1 || y + dy > 119) dy = -dy;
    if (r < 0.70) {
      x += dx, y += dy;
      line("%sX%.4f Y%.4f", feed(), x, y);
    } else if (r < 0.80) {
      x += dx, y += dy;
      z = grid(-0.5 - unit(random) * 2);
      modal = 1;
      line("G1 X%.4f Y%.4f Z%.4f", x, y, z);
    } else if (r < 0.88) {
      // An arc of 10..170 degrees around a centre 1..5 mm away.
      double radius = 1 + unit(random) * 4;
      double toCentre = unit(random) * 2 * kPi;
      double cx = grid(x + radius * std::cos(toCentre)), cy = grid(y + radius * std::sin(toCentre));
      radius = std::hypot(x - cx, y - cy);
      if (cx - radius < 1 || cx + radius > 179 || cy - radius < 1 || cy + radius > 119) {
        line("%sX%.4f Y%.4f", feed(), x, y);
        continue;
      }
      bool clockwise = unit(random) < 0.5;
      double start = std::atan2(y - cy, x - cx);
      double sweep = (10 + unit(random) * 160) * kPi / 180;
      double end = clockwise ? start - sweep : start + sweep;
      x = grid(cx + radius * std::cos(end));
      y = grid(cy + radius * std::sin(end));
      modal = clockwise ? 2 : 3;
      line("G%d X%.4f Y%.4f I%.4f J%.4f", modal, x, y, cx, cy);
    } else if (r < 0.93) {
      x += dx, y += dy;
      modal = 1;
      line("G1 X%.4f Y%.4f F%d", x, y, 100 + static_cast<int>(unit(random) * 900));
    } else if (r < 0.98) {
      // Retract, travel, plunge.
      x = grid(1 + unit(random) * 178), y = grid(1 + unit(random) * 118);
      line("G0 Z5.");
      line("X%.4f Y%.4f", x, y);
      modal = 1;
      line("G1 Z%.4f F200", z);
    } else if (r < 0.99995) {
      line("(pass %ld)", written);
    } else {
      tool = tool % 8 + 1;
      line("G0 Z5.");
      line("M5");
      line("T%d M6 (flat end mill %d mm)", tool, tool + 1);
      line("S%d M3", 8000 + tool * 500);
      line("G0 X%.4f Y%.4f Z5.", x, y);
      modal = 1;
      line("G1 Z%.4f F300", z);
    }
  }
  line("G0 Z5.");
  line("M5");
  line("M30");
  line("%%");
  std::fclose(out);
  return 0;
}
