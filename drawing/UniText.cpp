#include "drawing/UniText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "base/Strings.h"
#include "base/TextFile.h"
#include "drawing/PlineBuilder.h"

namespace tessil {

namespace {

constexpr Real kPi = std::numbers::pi_v<Real>;
constexpr Real kOctant = kPi / 4;

// Bounds that keep a damaged font from running away: a glyph's commands and
// chords, a whole text's, the chords of one arc, the nesting of subshapes and
// the positions a glyph may push.
constexpr int kGlyphSteps = 100'000;
constexpr int kTextSteps = 2'000'000;
constexpr int kMaxChords = 4096;
constexpr int kMaxSubshapeDepth = 10;
constexpr size_t kPushStack = 20;

// The 16 directions of a vector byte, per unit of length.
constexpr Real kDirections[16][2] = {
    {1, 0},  {1, 0.5L},   {1, 1},   {0.5L, 1},   {0, 1},  {-0.5L, 1}, {-1, 1}, {-1, 0.5L},
    {-1, 0}, {-1, -0.5L}, {-1, -1}, {-0.5L, -1}, {0, -1}, {0.5L, -1}, {1, -1}, {1, -0.5L},
};

struct Point {
  Real x = 0;
  Real y = 0;
};

bool Finite(Point p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

// Font space (glyph points already scaled, mm) to the drawing: the width
// factor and the slant, the mirror, then the rotation about the text's local
// zero and the shift to the reference point.
struct Placement {
  Real m00 = 1, m01 = 0, m10 = 0, m11 = 1;  // linear part
  Real dx = 0, dy = 0;
  bool similar = true;  // circles stay circles: no stretch, no slant
  bool mirrored = false;
  Real stretch = 1;  // the largest factor by which the map lengthens a distance

  explicit Placement(const TextEntity& t) {
    const Real wf = t.WidthFactor;
    const Real shear = std::tan(t.Angle);
    const Real my = t.MirrorY ? -1 : 1;
    const Real c = std::cos(t.Rotate);
    const Real s = std::sin(t.Rotate);
    // [c -s; s c] * [1 0; 0 my] * [wf shear; 0 1]
    m00 = c * wf;
    m01 = c * shear - s * my;
    m10 = s * wf;
    m11 = s * shear + c * my;
    dx = t.X;
    dy = t.Y;
    similar = wf == 1 && t.Angle == 0;
    mirrored = t.MirrorY;
    // Largest singular value of [wf shear; 0 1].
    const Real a = wf * wf + shear * shear + 1;
    const Real det = wf;
    const Real root = std::sqrt(std::max<Real>(0, a * a / 4 - det * det));
    stretch = std::sqrt(a / 2 + root);
    if (!std::isfinite(stretch) || stretch < 1) stretch = 1;
  }

  Vec4 Map(Point p) const { return {m00 * p.x + m01 * p.y + dx, m10 * p.x + m11 * p.y + dy, 0, 0}; }
};

// The code page 1250 codes of a UTF-8 text, the codes of its glyphs; a
// character the code page lacks, or a broken sequence, becomes "?". Done here
// rather than through the file layer's converter, which opens its conversion
// anew for every call: texts are laid out by the thousand.
std::string TextCodes(const std::string& utf8) {
  if (IsAscii(utf8)) return utf8;
  // The upper half of the code page by code point, for a binary search.
  static const std::vector<std::pair<char32_t, uint8_t>> kUpper = [] {
    std::vector<std::pair<char32_t, uint8_t>> table;
    for (int code = 0x80; code < 0x100; ++code) {
      const std::string one = Cp1250ToUtf8(std::string(1, static_cast<char>(code)));
      if (one.size() < 2) continue;
      const auto b = [&one](size_t i) {
        return static_cast<char32_t>(static_cast<uint8_t>(one[i]));
      };
      const char32_t cp = one.size() == 2
                              ? ((b(0) & 0x1F) << 6) | (b(1) & 0x3F)
                              : ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
      if (cp != 0xFFFD) table.emplace_back(cp, static_cast<uint8_t>(code));
    }
    std::sort(table.begin(), table.end());
    return table;
  }();
  std::string codes;
  codes.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    if (lead < 0x80) {
      codes += static_cast<char>(lead);
      ++i;
      continue;
    }
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    char32_t cp = length == 4 ? lead & 0x07 : length == 3 ? lead & 0x0F : lead & 0x1F;
    bool ok = length > 1 && i + length <= utf8.size();
    for (size_t k = 1; ok && k < length; ++k) {
      const auto next = static_cast<uint8_t>(utf8[i + k]);
      ok = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    i += ok ? length : 1;
    const auto found =
        std::lower_bound(kUpper.begin(), kUpper.end(), std::pair<char32_t, uint8_t>{cp, 0});
    codes +=
        ok && found != kUpper.end() && found->first == cp ? static_cast<char>(found->second) : '?';
  }
  return codes;
}

enum class Mode { Extent, Emit };

// Runs the glyphs of one text: the extent of what they draw, or their
// polylines through the builder.
class TextRun {
 public:
  TextRun(const TextEntity& text, const Font& font, Mode mode, const TextOutput& output)
      : text_(text), font_(font), mode_(mode), output_(output), place_(text) {
    const int above = font.Above();
    startScale_ = above > 0 ? text.Heigth / above : 0;
  }

  void Run(EntityList* list) {
    list_ = list;
    if (startScale_ == 0 || !std::isfinite(startScale_)) return;
    const std::string codes = TextCodes(text_.Text);
    for (char ch : codes) {
      const int code = static_cast<uint8_t>(ch);
      // Shape 0 is the font's header, not a glyph.
      if (code == 0 || !font_.Has(code)) continue;
      if (textSteps_ <= 0) break;
      Glyph(code);
    }
    EndPolyline();
  }

  ExtentBox Box() const {
    ExtentBox box;
    if (minX_ <= maxX_) {
      box.Widen(Vec4{minX_, minY_, 0, 0});
      box.Widen(Vec4{maxX_, maxY_, 0, 0});
    }
    return box;
  }
  int Made() const { return made_; }

 private:
  void Glyph(int code) {
    scale_ = startScale_;
    stack_.assign(1, pos_);
    glyphSteps_ = kGlyphSteps;
    stopped_ = false;
    active_.fill(false);
    // Every shape starts with the pen down; a polyline the previous glyph
    // left open goes on.
    pen_ = true;
    BeginPolyline();
    Shape(code, 0);
  }

  bool Step(int cost = 1) {
    glyphSteps_ -= cost;
    textSteps_ -= cost;
    if (glyphSteps_ < 0 || textSteps_ < 0) stopped_ = true;
    return !stopped_;
  }

  void Shape(int code, int depth) {
    const std::vector<int8_t>& bytes = font_.Shapes[code];
    active_[code] = true;
    size_t i = 0;
    bool skip = false;
    auto take = [&](int n) { return i + static_cast<size_t>(n) <= bytes.size(); };
    auto u8 = [&]() { return static_cast<uint8_t>(bytes[i++]); };
    auto s8 = [&]() { return static_cast<int>(bytes[i++]); };
    while (i < bytes.size() && !stopped_ && Step()) {
      const int cmd = u8();
      if (cmd == 0) break;
      const bool run = !skip;
      skip = false;
      switch (cmd) {
        case 1:
          if (run) PenDown();
          break;
        case 2:
          if (run) PenUp();
          break;
        case 3:
        case 4: {
          if (!take(1)) return Done(code);
          const int n = u8();
          if (run && n != 0) {
            const Real scale = cmd == 3 ? scale_ / n : scale_ * n;
            if (std::isfinite(scale) && scale > 0) scale_ = scale;
          }
          break;
        }
        case 5:
          if (run && stack_.size() < kPushStack) stack_.push_back(pos_);
          break;
        case 6:
          if (run) Pop();
          break;
        case 7: {
          if (!take(1)) return Done(code);
          const int n = u8();
          // A subshape that is running already (itself, or a cycle) or that
          // nests too deep draws nothing.
          if (run && n != 0 && font_.Has(n) && !active_[n] && depth + 1 < kMaxSubshapeDepth) {
            Shape(n, depth + 1);
          }
          break;
        }
        case 8: {
          if (!take(2)) return Done(code);
          const int x = s8();
          const int y = s8();
          if (run) Line(x, y);
          break;
        }
        case 9:
          for (;;) {
            if (!take(2)) return Done(code);
            const int x = s8();
            const int y = s8();
            if (x == 0 && y == 0) break;
            if (run) Line(x, y);
            if (stopped_ || !Step()) break;
          }
          break;
        case 10: {
          if (!take(2)) return Done(code);
          const int r = u8();
          const int o = s8();
          if (run) OctantArc(r, o);
          break;
        }
        case 11: {
          if (!take(5)) return Done(code);
          const int startOffset = u8();
          const int endOffset = u8();
          const int rh = u8();
          const int rl = u8();
          const int o = s8();
          if (run) FractionalArc(startOffset, endOffset, rh * 256 + rl, o);
          break;
        }
        case 12: {
          if (!take(3)) return Done(code);
          const int x = s8();
          const int y = s8();
          const int b = s8();
          if (run) Bulge(x, y, b);
          break;
        }
        case 13:
          for (;;) {
            if (!take(2)) return Done(code);
            const int x = s8();
            const int y = s8();
            if (x == 0 && y == 0) break;
            if (!take(1)) return Done(code);
            const int b = s8();
            if (run) Bulge(x, y, b);
            if (stopped_ || !Step()) break;
          }
          break;
        case 14:
          if (run) skip = true;
          break;
        case 15:
          break;  // no meaning: ignored
        default:
          if (run) {
            const Real length = cmd >> 4;
            const Real* d = kDirections[cmd & 15];
            MoveBy(d[0] * length, d[1] * length);
          }
          break;
      }
    }
    Done(code);
  }

  void Done(int code) { active_[code] = false; }

  // --- pen and polylines ---------------------------------------------------

  void PenDown() {
    pen_ = true;
    BeginPolyline();
  }

  void PenUp() {
    pen_ = false;
    EndPolyline();
  }

  void Pop() {
    // The start entry stays: a pop without a push is ignored.
    if (stack_.size() <= 1) return;
    EndPolyline();
    pos_ = stack_.back();
    stack_.pop_back();
    if (pen_) BeginPolyline();
  }

  void BeginPolyline() {
    if (open_) return;
    open_ = true;
    if (mode_ == Mode::Emit) builder_.Start(place_.Map(pos_));
  }

  void EndPolyline() {
    if (!open_) return;
    open_ = false;
    if (mode_ != Mode::Emit) return;
    builder_.Finish(output_.InputFiltr);
    // A pen put down and lifted without a stroke leaves nothing: a lone point
    // in the work list would be a plunge of the tool.
    if (builder_.Length() > kPlineBaseSize && list_ != nullptr) {
      builder_.MakeRecord(text_.Layer, *list_);
      ++made_;
    }
  }

  void Widen(const Vec4& p) {
    minX_ = std::min(minX_, p.X);
    maxX_ = std::max(maxX_, p.X);
    minY_ = std::min(minY_, p.Y);
    maxY_ = std::max(maxY_, p.Y);
  }

  // --- displacements ---------------------------------------------------------

  void Line(int x, int y) { MoveBy(x, y); }

  void MoveBy(Real x, Real y) {
    const Point to{pos_.x + x * scale_, pos_.y + y * scale_};
    if (!Finite(to)) {
      stopped_ = true;
      return;
    }
    if (pen_) DrawLine(to);
    pos_ = to;
  }

  void DrawLine(Point to) {
    if (mode_ == Mode::Extent) {
      Widen(place_.Map(pos_));
      Widen(place_.Map(to));
    } else {
      builder_.AddVertex(0, place_.Map(to), output_.InputFiltr);
    }
  }

  // An arc about `centre` of radius r from angle t0 through the signed sweep
  // a (counter-clockwise positive); the pen ends at its far end.
  void Arc(Point centre, Real r, Real t0, Real a) {
    const Point to{centre.x + r * std::cos(t0 + a), centre.y + r * std::sin(t0 + a)};
    if (!Finite(to) || !Finite(centre)) {
      stopped_ = true;
      return;
    }
    if (pen_ && r > 0 && a != 0) {
      if (mode_ == Mode::Extent) {
        ArcExtent(centre, r, t0, a);
      } else {
        EmitArc(centre, r, t0, a, to);
      }
    }
    pos_ = to;
  }

  void ArcExtent(Point c, Real r, Real t0, Real a) {
    auto at = [&](Real t) { return place_.Map({c.x + r * std::cos(t), c.y + r * std::sin(t)}); };
    Widen(at(t0));
    Widen(at(t0 + a));
    // The mapped arc is part of an ellipse: its extremes in X and Y lie where
    // the derivative of the mapped coordinate vanishes.
    const Real extremes[2] = {std::atan2(place_.m01, place_.m00),
                              std::atan2(place_.m11, place_.m10)};
    for (Real e : extremes) {
      for (Real t : {e, e + kPi}) {
        Real u = std::fmod(a > 0 ? t - t0 : t0 - t, 2 * kPi);
        if (u < 0) u += 2 * kPi;
        if (u <= std::fabs(a)) Widen(at(t));
      }
    }
  }

  void EmitArc(Point c, Real r, Real t0, Real a, Point to) {
    auto at = [&](Real t) { return Point{c.x + r * std::cos(t), c.y + r * std::sin(t)}; };
    if (place_.similar) {
      // One arc vertex per piece of at most a half turn: a vertex cannot
      // hold a full circle, whose chord is nil.
      const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(a) / kPi - 1e-12L)));
      const Real sign = place_.mirrored ? -1 : 1;
      for (int k = 1; k <= pieces; ++k) {
        const Point p = k == pieces ? to : at(t0 + a * k / pieces);
        builder_.AddVertex(sign * a / pieces, place_.Map(p), output_.InputFiltr);
      }
      return;
    }
    // Chords no farther than the allowed deviation from the arc, the
    // deviation taken down by what the stretch and slant add to it.
    const Real e = output_.ChordDeviation / place_.stretch;
    int n = 1;
    if (r > e) {
      const Real f = (r - e) / r;
      const Real step = 2 * std::atan(std::sqrt(1 - f * f) / f);
      const Real count = step > 0 ? std::fabs(a) / step : kMaxChords;
      n = count >= kMaxChords ? kMaxChords : static_cast<int>(count) + 1;
    }
    for (int k = 1; k <= n; ++k) {
      if (!Step()) return;
      const Point p = k == n ? to : at(t0 + a * k / n);
      builder_.AddVertex(0, place_.Map(p), output_.InputFiltr);
    }
  }

  // 10 r,o: an arc of radius r starting on the boundary of octant (o >> 4)
  // & 7, spanning (o & 7) octants (0: all eight), clockwise when o < 0. The
  // sign stands apart from the octants: "-032" is octant 3, two octants,
  // clockwise, as the files write it.
  void OctantArc(int radius, int o) {
    const Real r = radius * scale_;
    const Real dir = o < 0 ? -1 : 1;
    const int m = o < 0 ? -o : o;
    const int first = (m >> 4) & 7;
    const int count = (m & 7) == 0 ? 8 : (m & 7);
    const Real t0 = first * kOctant;
    const Point centre{pos_.x - r * std::cos(t0), pos_.y - r * std::sin(t0)};
    Arc(centre, r, t0, dir * count * kOctant);
  }

  // 11 s,e,rh,rl,o: as 10, but starting s/256 of an octant past the first
  // octant's boundary and ending e/256 of an octant past the boundary of the
  // last; a non-zero e takes one octant less off the count.
  void FractionalArc(int startOffset, int endOffset, int radius, int o) {
    const Real r = radius * scale_;
    const Real dir = o < 0 ? -1 : 1;
    const int m = o < 0 ? -o : o;
    const int first = (m >> 4) & 7;
    int count = (m & 7) == 0 ? 8 : (m & 7);
    if (endOffset != 0) --count;
    const Real t0 = first * kOctant + dir * startOffset * kOctant / 256;
    const Real t1 = (first + dir * count) * kOctant + dir * endOffset * kOctant / 256;
    // The sweep runs the arc's way round from start to end, a full turn when
    // they meet.
    Real sweep = std::fmod(dir * (t1 - t0), 2 * kPi);
    if (sweep <= 0) sweep += 2 * kPi;
    const Point centre{pos_.x - r * std::cos(t0), pos_.y - r * std::sin(t0)};
    Arc(centre, r, t0, dir * sweep);
  }

  // 12 dx,dy,b: an arc to the displaced point whose included angle is
  // 4 atan(b / 127), counter-clockwise for b > 0; a bulge of 0 is straight.
  void Bulge(int x, int y, int b) {
    if (b == 0) return MoveBy(x, y);
    const Real chordX = x * scale_;
    const Real chordY = y * scale_;
    const Real chord = std::hypot(chordX, chordY);
    if (chord == 0) return;
    const Real a = 4 * std::atan(b / Real{127});
    const Real r = chord / (2 * std::sin(std::fabs(a) / 2));
    const Real toCentre = std::atan2(chordY, chordX) + (a > 0 ? 1 : -1) * (kPi - std::fabs(a)) / 2;
    const Point centre{pos_.x + r * std::cos(toCentre), pos_.y + r * std::sin(toCentre)};
    const Real t0 = std::atan2(pos_.y - centre.y, pos_.x - centre.x);
    const Point to{pos_.x + chordX, pos_.y + chordY};
    if (!Finite(to) || !Finite(centre)) {
      stopped_ = true;
      return;
    }
    if (pen_) {
      if (mode_ == Mode::Extent) {
        ArcExtent(centre, r, t0, a);
      } else {
        EmitArc(centre, r, t0, a, to);
      }
    }
    pos_ = to;  // exactly the displaced point, whatever the rounding of the arc
  }

  const TextEntity& text_;
  const Font& font_;
  Mode mode_;
  TextOutput output_;
  Placement place_;
  Real startScale_ = 0;
  EntityList* list_ = nullptr;

  Point pos_;
  Real scale_ = 0;
  bool pen_ = false;
  bool open_ = false;
  bool stopped_ = false;
  std::vector<Point> stack_;
  std::array<bool, 256> active_{};
  int glyphSteps_ = 0;
  int textSteps_ = kTextSteps;

  // The extent of what was drawn, X and Y only; empty while min > max.
  Real minX_ = std::numeric_limits<Real>::max(), minY_ = std::numeric_limits<Real>::max();
  Real maxX_ = std::numeric_limits<Real>::lowest(), maxY_ = std::numeric_limits<Real>::lowest();
  PlineBuilder builder_;
  int made_ = 0;
};

ExtentBox RunExtent(const TextEntity& text, const FontTable& fonts) {
  const Font* font = fonts.FindFont(text.Font);
  if (font == nullptr) return {};
  TextRun run(text, *font, Mode::Extent, {});
  run.Run(nullptr);
  return run.Box();
}

void StoreExtent(TextEntity& text, const ExtentBox& box) {
  if (box.Empty()) {
    text.Min = {text.X, text.Y};
    text.Max = {text.X + 1, text.Y + 1};
  } else {
    text.Min = {box.Min.X, box.Min.Y};
    text.Max = {box.Max.X, box.Max.Y};
  }
}

}  // namespace

ExtentBox TEnText::Extent(const TextEntity& text, const FontTable& fonts) {
  return RunExtent(text, fonts);
}

void TEnText::Layout(TextEntity& text, const FontTable& fonts) {
  // The plain extent: no rotation, no mirror, at the local zero.
  TextEntity plain(text);
  plain.Rotate = 0;
  plain.MirrorY = false;
  plain.X = 0;
  plain.Y = 0;
  const ExtentBox box = RunExtent(plain, fonts);
  const Real h = text.Heigth;
  const Real minX = box.Empty() ? 0 : box.Min.X;
  const Real maxX = box.Empty() ? h / 2 : box.Max.X;

  // The justification point: row 0 the baseline, 1 the middle, 2 the top;
  // column 0 left, 1 centre, 2 right.
  const int row = text.Justify / 3;
  const int column = text.Justify % 3;
  const Vec2 point{minX + (maxX - minX) * column / 2, row * h / 2};
  const std::array<Vec2, 4> corners{Vec2{minX, 0}, Vec2{maxX, 0}, Vec2{maxX, h}, Vec2{minX, h}};

  // Mirror and turn about the local zero, then shift so that the
  // justification point lands on the origin.
  const Real c = std::cos(text.Rotate);
  const Real s = std::sin(text.Rotate);
  auto turn = [&](Vec2 p) {
    if (text.MirrorY) p.Y = -p.Y;
    return Vec2{p.X * c - p.Y * s, p.X * s + p.Y * c};
  };
  const Vec2 j = turn(point);
  text.X = text.OriginX - j.X;
  text.Y = text.OriginY - j.Y;
  for (size_t i = 0; i < corners.size(); ++i) {
    const Vec2 t = turn(corners[i]);
    text.Corners[i] = {t.X + text.X, t.Y + text.Y};
  }
  StoreExtent(text, RunExtent(text, fonts));
}

TextEntity* TEnText::Make(const TextEntity& params, uint8_t layer, EntityList& list,
                          const FontTable& fonts) {
  if (params.Text.empty()) return nullptr;
  auto text = std::make_unique<TextEntity>(params);
  text->Layer = layer;
  text->Status = kStatusMade;
  Layout(*text, fonts);
  return Append(list, std::move(text));
}

int TEnText::Polylines(const TextEntity& text, const FontTable& fonts, EntityList& list,
                       const TextOutput& output) {
  const Font* font = fonts.FindFont(text.Font);
  if (font == nullptr) return 0;
  TextRun run(text, *font, Mode::Emit, output);
  run.Run(&list);
  return run.Made();
}

int TEnText::ToPolylines(TextEntity* text, const FontTable& fonts, EntityList& list,
                         const TextOutput& output, EntityList* owner) {
  if (text == nullptr) return 0;
  const int made = Polylines(*text, fonts, list, output);
  if (owner != nullptr) Delete(*owner, text);
  return made;
}

void TEnText::Move(TextEntity& text, const Vec4& v, const FontTable& fonts) {
  text.X += v.X;
  text.Y += v.Y;
  text.OriginX += v.X;
  text.OriginY += v.Y;
  for (Vec2& corner : text.Corners) {
    corner.X += v.X;
    corner.Y += v.Y;
  }
  text.Status &= static_cast<uint8_t>(~kStatusUnmoved);
  StoreExtent(text, RunExtent(text, fonts));
}

}  // namespace tessil
