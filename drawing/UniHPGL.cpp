#include "drawing/UniHPGL.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>
#include <string>

#include "drawing/KdfNumber.h"
#include "drawing/PlineBuilder.h"
#include "drawing/Segment.h"

namespace tessil {

namespace {

constexpr Real kPi = std::numbers::pi_v<Real>;
constexpr int kMaxNumberChars = 20;  // longer runs of digits are no plotter number
constexpr char kEtx = 3;             // the default label terminator

bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '.';
}

class HpglReader {
 public:
  HpglReader(std::string_view in, EntityList& list, const HpglReadOptions& options,
             std::string_view name)
      : in_(in), list_(list), options_(options), name_(name) {
    scaleX_ = options.scaleX >= 1e-6L ? options.scaleX : kHpglDefaultScale;
    scaleY_ = options.scaleY >= 1e-6L ? options.scaleY : kHpglDefaultScale;
    Initialize();
  }

  HpglReadResult Run() {
    char a = 0;
    char b = 0;
    while (!stopped_ && NextCommand(a, b)) {
      commandAt_ = pos_ - 2;
      Command(a, b);
    }
    EndPolyline();
    result_.loaded = true;
    return std::move(result_);
  }

 private:
  enum class Param { None, Number, Bad };

  // --- tokens ---

  bool NextCommand(char& a, char& b) {
    if (pendingLetter_ != 0) {
      a = pendingLetter_;
      pendingLetter_ = 0;
    } else {
      while (pos_ < in_.size() && !IsUpper(in_[pos_])) ++pos_;
      if (pos_ >= in_.size()) return false;
      a = in_[pos_++];
    }
    while (pos_ < in_.size() && !IsUpper(in_[pos_])) ++pos_;
    if (pos_ >= in_.size()) return false;
    b = in_[pos_++];
    return true;
  }

  // The next parameter of the current command: None when a letter (the next
  // command) or the end of the file comes first.
  Param NextParam(Real& value) {
    if (pendingLetter_ != 0) return Param::None;
    while (pos_ < in_.size() && !IsNumberChar(in_[pos_])) {
      if (IsUpper(in_[pos_])) {
        pendingLetter_ = in_[pos_++];
        return Param::None;
      }
      ++pos_;
    }
    if (pos_ >= in_.size()) return Param::None;
    const size_t start = pos_;
    while (pos_ < in_.size() && IsNumberChar(in_[pos_])) ++pos_;
    const std::string_view run = in_.substr(start, pos_ - start);
    if (pos_ < in_.size()) {
      // The character that ends a number is consumed; a letter starts the next command.
      if (IsUpper(in_[pos_])) pendingLetter_ = in_[pos_];
      ++pos_;
    }
    if (static_cast<int>(run.size()) > kMaxNumberChars || !ParsePlainDecimal(run, value)) {
      badText_ = run.substr(0, 40);
      return Param::Bad;
    }
    return Param::Number;
  }

  // Up to `max` numbers; false at a bad one.
  bool Numbers(Real* out, int max, int& count) {
    count = 0;
    while (count < max) {
      Param p = NextParam(out[count]);
      if (p == Param::None) break;
      if (p == Param::Bad) return false;
      ++count;
    }
    return true;
  }

  // --- state ---

  void Initialize() {
    relative_ = false;
    sx_ = 1 / scaleX_;
    sy_ = 1 / scaleY_;
    hx_ = hy_ = 0;
  }

  Vec4 Map(Real x, Real y, bool relative) const {
    if (relative) return {current_.X + x * sx_, current_.Y + y * sy_, 0, 0};
    return {(x + hx_) * sx_, (y + hy_) * sy_, 0, 0};
  }

  void Report(std::string reason) {
    if (options_.diag == nullptr) return;
    while (countedTo_ < commandAt_ && countedTo_ < in_.size()) {
      if (in_[countedTo_++] == '\n') ++lineNo_;
    }
    const size_t end = std::min(in_.size(), std::max(pos_, commandAt_ + 2));
    std::string text(in_.substr(commandAt_, std::min<size_t>(end - commandAt_, 60)));
    options_.diag->Report({std::string(name_), lineNo_, text, std::move(reason)});
  }

  void Stop(const Notice& notice, std::string reason) {
    Report(std::move(reason));
    result_.notices.push_back(notice);
    stopped_ = true;
  }

  void Widen(const Vec4& p) { result_.extent.Widen(p.X, p.Y); }

  void EndPolyline() {
    if (!penDown_) return;
    builder_.Finish(options_.inputFiltr);
    builder_.MakeRecord(layer_, list_);
    penDown_ = false;
  }

  // A straight move with the pen down to p.
  void DrawTo(const Vec4& p) {
    if (p.X == current_.X && p.Y == current_.Y) return;
    builder_.AddVertex(0, p, options_.inputFiltr);
    Widen(p);
  }

  // --- commands ---

  void Command(char a, char b) {
    const std::string name{a, b};
    if (name == "IN") return Initialize();
    if (name == "IP") return InputP1P2();
    if (name == "SC") return Scale();
    if (name == "SP") return SelectPen();
    if (name == "PU") return Pen(false);
    if (name == "PD") return Pen(true);
    if (name == "PA") return Plot(false);
    if (name == "PR") return Plot(true);
    if (name == "AA") return Arc(false);
    if (name == "AR") return Arc(true);
    if (name == "DT") return DefineTerminator();
    if (name == "LB") return SkipLabel();
    if (ignored_.insert(name).second) Report("command " + name + " ignored");
  }

  void InputP1P2() {
    Real v[4];
    int n = 0;
    if (!Numbers(v, 4, n)) {
      Report("not a number: reset as IN");
      return Initialize();
    }
    Real* p[4] = {&p1_.X, &p1_.Y, &p2_.X, &p2_.Y};
    for (int i = 0; i < n; ++i) *p[i] = v[i];
  }

  // User units xmin..xmax, ymin..ymax span P1..P2 (plotter units): a user
  // point x lies at P1x + (x - xmin) k in plotter units, k = (P2x - P1x) /
  // (xmax - xmin), which the mapping (x + hx) sx gives with sx = k / ScaleX
  // and hx = P1x / k - xmin.
  void Scale() {
    Real v[4];
    int n = 0;
    if (!Numbers(v, 4, n)) {
      Report("not a number: reset as IN");
      return Initialize();
    }
    if (n < 4) return;
    const Real kx = (p2_.X - p1_.X) / (v[1] - v[0]);
    const Real ky = (p2_.Y - p1_.Y) / (v[3] - v[2]);
    // Without P1 and P2 (no IP), or with an empty range, every point would
    // fall on one: the scale stays.
    if (!std::isfinite(kx) || !std::isfinite(ky) || kx == 0 || ky == 0) {
      Report("no scale from these limits and P1, P2: ignored");
      return;
    }
    sx_ = kx / scaleX_;
    sy_ = ky / scaleY_;
    hx_ = p1_.X / kx - v[0];
    hy_ = p1_.Y / ky - v[2];
  }

  void SelectPen() {
    EndPolyline();
    Real n = 0;
    switch (NextParam(n)) {
      case Param::Number:
        layer_ = n >= 1 && n <= 64 && n == std::floor(n) ? static_cast<uint8_t>(n) : 64;
        break;
      case Param::Bad:
        layer_ = 64;
        break;
      case Param::None:
        break;
    }
  }

  // The coordinate pairs of PU, PD, PA, PR. False when reading stopped.
  template <class Fn>
  bool Pairs(Fn&& each) {
    for (;;) {
      Real x = 0;
      Real y = 0;
      const Param px = NextParam(x);
      if (px == Param::None) return true;
      const Param py = px == Param::Bad ? Param::Bad : NextParam(y);
      if (px == Param::Bad || py == Param::Bad) {
        Stop(kHpglBadFile, "not a number: " + std::string(badText_));
        return false;
      }
      if (py == Param::None) return true;  // half a pair
      each(x, y);
    }
  }

  void Pen(bool down) {
    if (!down) {
      EndPolyline();
    } else if (!penDown_) {
      builder_.Start(current_);
      Widen(current_);
      penDown_ = true;
    }
    Pairs([&](Real x, Real y) {
      const Vec4 p = Map(x, y, relative_);
      if (penDown_) DrawTo(p);
      current_ = p;
    });
  }

  void Plot(bool relative) {
    relative_ = relative;
    Pairs([&](Real x, Real y) {
      const Vec4 p = Map(x, y, relative);
      if (penDown_) DrawTo(p);
      current_ = p;
    });
  }

  void Arc(bool relative) {
    relative_ = relative;
    Real v[3];
    int n = 0;
    if (!Numbers(v, 3, n)) return Stop(kHpglBadFile, "not a number: " + std::string(badText_));
    if (n < 3) {
      Report("an arc without centre and angle: ignored");
      return;
    }
    if (std::fabs(sx_ - sy_) > 1e-6L) {
      return Stop(kHpglArcAxisRatio, "an arc with different scales of the axes");
    }
    const Vec4 centre = Map(v[0], v[1], relative);
    const Real a = v[2] * kPi / 180;
    const Real dx = current_.X - centre.X;
    const Real dy = current_.Y - centre.Y;
    const Real radius = std::sqrt(dx * dx + dy * dy);
    const Real d = std::atan2(dy, dx);
    const Vec4 end{centre.X + radius * std::cos(d + a), centre.Y + radius * std::sin(d + a), 0, 0};
    if (penDown_) {
      if (std::fabs(a) > kPi) {
        const Vec4 mid{centre.X + radius * std::cos(d + a / 2),
                       centre.Y + radius * std::sin(d + a / 2), 0, 0};
        ArcVertex(a / 2, mid);
        ArcVertex(a / 2, end);
      } else {
        ArcVertex(a, end);
      }
    }
    current_ = end;
  }

  void ArcVertex(Real a, const Vec4& to) {
    const Vec2 from{current_.X, current_.Y};
    if (builder_.AddVertex(a, to, options_.inputFiltr)) {
      Segment segment;
      if (SegmentOfVertex(from, a, {to.X, to.Y}, segment)) {
        const Box2 box = segment.Bounds();
        result_.extent.Widen(box.MinX, box.MinY);
        result_.extent.Widen(box.MaxX, box.MaxY);
      }
    }
    current_ = to;
  }

  // "DT" and the character right after it; "DT;" gives back ETX.
  void DefineTerminator() {
    if (pos_ >= in_.size() || in_[pos_] == ';') {
      terminator_ = kEtx;
    } else {
      terminator_ = in_[pos_++];
    }
  }

  // The text of a label, up to and with its terminator (or the end of the file).
  void SkipLabel() {
    while (pos_ < in_.size() && in_[pos_] != terminator_) ++pos_;
    if (pos_ < in_.size()) ++pos_;
  }

  std::string_view in_;
  size_t pos_ = 0;
  char pendingLetter_ = 0;  // a letter that ended a parameter list: the next command's first
  EntityList& list_;
  const HpglReadOptions& options_;
  std::string_view name_;
  HpglReadResult result_;

  Real scaleX_ = kHpglDefaultScale;
  Real scaleY_ = kHpglDefaultScale;
  Real sx_ = 0, sy_ = 0;  // mm per plotter unit
  Real hx_ = 0, hy_ = 0;  // offsets, plotter units
  Vec4 p1_, p2_;          // from IP
  Vec4 current_;
  bool relative_ = false;
  bool penDown_ = false;
  uint8_t layer_ = 64;
  char terminator_ = kEtx;
  PlineBuilder builder_;
  bool stopped_ = false;

  std::set<std::string> ignored_;
  std::string_view badText_;
  size_t commandAt_ = 0;
  size_t countedTo_ = 0;
  size_t lineNo_ = 1;
};

}  // namespace

HpglReadResult ReadHpglBytes(std::string_view bytes, EntityList& list,
                             const HpglReadOptions& options, std::string_view name) {
  return HpglReader(bytes, list, options, name).Run();
}

HpglReadResult ReadHpgl(const std::filesystem::path& path, EntityList& list,
                        const HpglReadOptions& options) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    HpglReadResult result;
    result.notices.push_back(kHpglMissingFile);
    return result;
  }
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return ReadHpglBytes(bytes, list, options, path.string());
}

}  // namespace tessil
