// Texts into polylines: laying out and emitting 10 000, 100 000 and 1 000 000
// characters of Czech text (texts of 100 characters in the built-in font,
// the way a nameplate series is engraved) against a floor measured in the
// same run: copying the polylines they make, the same records and vertices,
// as the work list copies polylines. Reports per size the time, the ratio to
// the floor, and the growth from one size to the next (10 for linear).
// Times are the best of three runs in processor time. Prints one line per
// size; the exit code does not depend on the times.

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "drawing/Entity.h"
#include "drawing/EntityList.h"
#include "drawing/UniText.h"

namespace tessil {
namespace {

// Processor time of this thread, s: on a machine shared with other builds the
// wall clock measures the neighbours as much as the work.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Best(int runs, const std::function<void()>& prepare, const std::function<void()>& timed) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const double start = CpuSeconds();
    timed();
    best = std::min(best, CpuSeconds() - start);
  }
  return best;
}

// 100 characters.
const std::string kLine =
    "Příliš žluťoučký kůň úpěl ďábelské ódy; ZKUŠEBNÍ ŠTÍTEK č. 0123-456/789, "
    "Tessil (x=12,5 mm) AbCdEfG!";

struct Figures {
  double text = 0;  // s
  double copy = 0;  // s
  long vertices = 0;
};

Figures Measure(const FontTable& fonts, int characters) {
  const int texts = characters / 100;
  Figures f;
  EntityList main, work, copy;
  auto clear = [&] {
    DeleteAll(main);
    DeleteAll(work);
  };
  f.text = Best(3, clear, [&] {
    for (int i = 0; i < texts; ++i) {
      TextEntity params;
      params.Font = kBuiltInFontName;
      params.Text = kLine;
      params.Heigth = 5;
      params.Justify = static_cast<uint8_t>(i % 9);
      params.OriginX = (i % 40) * 400;
      params.OriginY = (i / 40) * 8;
      TextEntity* t = TEnText::Make(params, 1, main, fonts);
      TEnText::Polylines(*t, fonts, work);
    }
  });
  for (const Entity& e : work) {
    if (e.Type == EntityType::Pline)
      f.vertices += static_cast<long>(static_cast<const PlineEntity&>(e).Vertices.size());
  }
  f.copy = Best(
      3, [&] { DeleteAll(copy); }, [&] { MakeWorkList(work, copy, fonts, TextOutput{}); });
  return f;
}

}  // namespace
}  // namespace tessil

int main() {
  using namespace tessil;
  FontTable fonts;
  fonts.LoadBuiltIn();
  std::printf("%-34s %10s %10s %10s %8s %8s\n", "characters", "vertices", "text s", "copy s",
              "ratio", "growth");
  double before = 0;
  for (int n : {10'000, 100'000, 1'000'000}) {
    const Figures f = Measure(fonts, n);
    char growth[16] = "";
    if (before > 0) std::snprintf(growth, sizeof growth, "%.2f", f.text / before);
    std::printf("%-34d %10ld %10.4f %10.4f %8.2f %8s\n", n, f.vertices, f.text, f.copy,
                f.text / f.copy, growth);
    before = f.text;
  }
  return 0;
}
