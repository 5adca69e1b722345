#pragma once
// The look-ahead of the line loop: the next motion line after the one being
// executed, for the corner rule. Each line is read once: the motion line the
// look-ahead found is kept and handed to the loop when it gets there.

#include <optional>

#include "nc/NcLine.h"
#include "nc/NcProgram.h"

namespace tessil {

class LookAhead {
 public:
  using Iterator = NcProgram::Iterator;

  explicit LookAhead(Iterator end) : end_(end) {}

  // The loop executes the line before `next`.
  void At(Iterator next) { next_ = next; }

  // The line at `it`, read now or taken from the look-ahead.
  NcLine LineAt(Iterator it) const {
    if (found_ && *found_ == it) return foundLine_;
    return ParseNcLine(*it);
  }

  // The first motion line (G0 .. G3) after the current one; null when none
  // follows. `plane` is the plane in force now; `planeThere` receives the one
  // in force at that line (a G17, G18 or G19 may stand between).
  const NcLine* NextMotion(int plane, int& planeThere) {
    if (!(scanned_ && *scanned_ == next_)) {
      scanned_ = next_;
      found_.reset();
      planeFound_ = plane;
      for (Iterator it = next_; it != end_; ++it) {
        NcLine line = ParseNcLine(*it);
        if (int plane = line.Plane()) {
          planeFound_ = plane;
          continue;
        }
        if (line.Motion()) {
          found_ = it;
          foundLine_ = line;
          break;
        }
      }
    }
    planeThere = planeFound_;
    return found_ ? &foundLine_ : nullptr;
  }

 private:
  Iterator end_;
  Iterator next_;
  std::optional<Iterator> scanned_;  // where the last scan started
  std::optional<Iterator> found_;
  NcLine foundLine_;
  int planeFound_ = 1;
};

}  // namespace tessil
