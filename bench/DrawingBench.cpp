// Scaling of the drawing model's list operations and of the polyline offset.
// Each figure is the best of several runs; every ratio is against a floor
// measured in the same run, so the machine's speed cancels out:
//   offset  time for 2n vertices / time for n, at most 2.5 (n log n)
//   join    growth from n to 2n records / growth of making them, at most 1.2
//   sort    growth from n to 2n records / growth of one pass over them, at
//           most 1.2; and sort / one pass that copies the records, at most 3
// A million records scattered in memory are ruled by cache misses and the
// allocator, whose cost grows faster than the count: hence the floors. Prints
// one line per figure; the exit code does not depend on the times.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "drawing/Entity.h"
#include "drawing/EntityList.h"
#include "drawing/UniPline.h"
#include "drawing/UniText.h"

namespace tessil {
namespace {

constexpr Real kPi = std::numbers::pi_v<Real>;

// Seconds of the fastest of `runs` calls of `timed`, each after `prepare`.
double Best(int runs, const std::function<void()>& prepare, const std::function<void()>& timed) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    timed();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// A clamp-like outline of n vertices: a circle of radius 2000 mm, drawn
// with n - 200 vertices, every third segment an arc on the circle, with 50
// slots and 50 teeth 10 mm deep and about 1.3 mm wide (n / 10 000 steps of
// the circle). With d = 1 the slots close outwards and the teeth vanish
// inwards, so the offset crosses itself about 100 times whatever n; every
// segment stays longer than d/5, so none is merged away.
PlineEntity Toothed(int n) {
  constexpr Real kRadius = 2000;
  constexpr int kFeatures = 100;
  const int onCircle = n - 2 * kFeatures;
  const int every = onCircle / kFeatures;
  const int width = std::max(1, n / 10'000);
  const Real step = 2 * kPi / onCircle;
  // Radius at circle step i: a slot, a tooth, or the circle.
  auto radius = [&](int i) -> Real {
    i %= onCircle;
    if (i % every >= width) return kRadius;
    return (i / every) % 2 == 0 ? kRadius - 10 : kRadius + 10;
  };
  auto at = [&](int i, Real r) { return Vec2{r * std::cos(i * step), r * std::sin(i * step)}; };
  PlineEntity p;
  const Vec2 start = at(0, radius(0));
  p.X = start.X;
  p.Y = start.Y;
  for (int i = 1; i <= onCircle; ++i) {
    const Real r = radius(i);
    const Real before = radius(i - 1);
    if (r != before) {
      // Along the circle to the wall, then along the wall.
      const Vec2 q = at(i, before);
      p.Vertices.push_back({i % 3 == 0 ? step : 0, q.X, q.Y});
      const Vec2 w = at(i, r);
      p.Vertices.push_back({0, w.X, w.Y});
    } else {
      const Vec2 q = at(i, r);
      p.Vertices.push_back({i % 3 == 0 ? step : 0, q.X, q.Y});
    }
  }
  return p;
}

double OffsetTime(int n, bool inward) {
  PlineEntity outline = Toothed(n);
  EntityList result;
  const double t = Best(
      5, [] {}, [&] { result = TEnPline::Offset(outline, 1, inward); });
  if (result.Empty()) std::printf("  (no offset for %d vertices)\n", n);
  return t;
}

// n one-segment PLINEs on layer 1 that touch one after another, in runs of
// 100, so that join merges them into n / 100 records.
void MakeChains(EntityList& list, int n) {
  DeleteAll(list);
  for (int i = 0; i < n; ++i) {
    auto p = std::make_unique<PlineEntity>();
    const Real x = (i % 100 == 0) ? i + 0.5L : i;
    p->X = x;
    p->Vertices.push_back({0, static_cast<Real>(i + 1), 0});
    Append(list, std::move(p));
  }
}

// n records, half points and half three-vertex PLINEs, on random layers.
void MakeMixed(EntityList& list, int n) {
  DeleteAll(list);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> layer(1, 68);
  for (int i = 0; i < n; ++i) {
    if (i % 2 == 0) {
      auto p = std::make_unique<PointEntity>();
      p->X = i;
      p->Layer = static_cast<uint8_t>(layer(random));
      Append(list, std::move(p));
    } else {
      auto p = std::make_unique<PlineEntity>();
      p->Vertices = {{0, 1, 1}, {0, 2, 1}, {0, 2, 2}};
      p->Layer = static_cast<uint8_t>(layer(random));
      Append(list, std::move(p));
    }
  }
}

// One line: measured / floor, and against its limit (none when limit is 0).
void Report(const char* what, double floor, double measured, double limit) {
  const double ratio = measured / floor;
  if (limit <= 0) {
    std::printf("%-44s %9.4f s / %9.4f s = %5.2f\n", what, measured, floor, ratio);
    return;
  }
  std::printf("%-44s %9.4f s / %9.4f s = %5.2f (at most %.1f) %s\n", what, measured, floor, ratio,
              limit, ratio <= limit ? "ok" : "OVER");
}

}  // namespace
}  // namespace tessil

int main() {
  using namespace tessil;
  for (bool inward : {false, true}) {
    const double t1 = OffsetTime(10'000, inward);
    const double t2 = OffsetTime(20'000, inward);
    Report(inward ? "offset inwards, 20 000 / 10 000 vertices"
                  : "offset outwards, 20 000 / 10 000 vertices",
           t1, t2, 2.5);
  }

  // Join and sort touch every record once; with a million records scattered
  // in memory their time is ruled by cache misses, which grow faster than
  // the count. So their growth is set against that of one plain pass over
  // the same records, in the same order at the same addresses.
  EntityList list;
  long sink = 0;
  auto walk = [&] {
    for (const Entity& e : list) sink += e.Layer;
  };
  auto growth = [](const char* what, double grown, double passGrown) {
    const double ratio = grown / passGrown;
    std::printf("%-44s %31s %5.2f (at most 1.2) %s\n", what, "", ratio,
                ratio <= 1.2 ? "ok" : "OVER");
  };

  // Join frees most of the records and grows the survivors' vertex arrays,
  // so the allocator's state weighs on it: the two sizes take turns, and the
  // floor is the pass that makes the records.
  double join1 = 1e300, join2 = 1e300, making1 = 1e300, making2 = 1e300;
  for (int round = 0; round < 7; ++round) {
    making1 =
        std::min(making1, Best(
                              1, [&] { DeleteAll(list); }, [&] { MakeChains(list, 500'000); }));
    join1 = std::min(join1, Best(
                                1, [] {}, [&] { JoinPolylines(list); }));
    making2 =
        std::min(making2, Best(
                              1, [&] { DeleteAll(list); }, [&] { MakeChains(list, 1'000'000); }));
    join2 = std::min(join2, Best(
                                1, [] {}, [&] { JoinPolylines(list); }));
  }
  Report("join, 1 000 000 / 500 000 records", join1, join2, 0);
  Report("  making them", making1, making2, 0);
  growth("  join's growth / the making's growth", join2 / join1, making2 / making1);

  // Sorting relinks the records: before each run they are put back in the
  // order they were made in.
  std::vector<Entity*> made;
  auto build = [&](int n) {
    MakeMixed(list, n);
    made.clear();
    for (Entity& e : list) made.push_back(&e);
  };
  auto restore = [&] {
    Entity* prev = nullptr;
    for (Entity* e : made) {
      e->Prev = prev;
      e->Next = nullptr;
      if (prev != nullptr) prev->Next = e;
      prev = e;
    }
    list.Head = made.front();
    list.Tail = made.back();
  };
  build(500'000);
  const double sort1 = Best(7, restore, [&] { SortByLayer(list); });
  const double mixedPass1 = Best(7, restore, walk);
  build(1'000'000);
  const double sort2 = Best(7, restore, [&] { SortByLayer(list); });
  const double mixedPass2 = Best(7, restore, walk);
  EntityList copy;
  const double copyPass = Best(
      7,
      [&] {
        restore();
        DeleteAll(copy);
      },
      [&] { MakeWorkList(list, copy, FontTable{}, TextOutput{}); });
  Report("sort by layer, 1 000 000 / 500 000 records", sort1, sort2, 0);
  Report("  one pass over them", mixedPass1, mixedPass2, 0);
  growth("  sort's growth / the pass's growth", sort2 / sort1, mixedPass2 / mixedPass1);
  Report("sort / one copying pass, 1 000 000 records", copyPass, sort2, 3.0);
  return sink == -1 ? 1 : 0;
}
