#pragma once
// The polyline builder every reader uses: a start point, then vertices one by
// one (points that repeat the last stored one within a tolerance are dropped),
// then a finishing step, then the record is made and appended to a list.
//
// The builder stands for one scratch buffer of 1 000 000 bytes, which bounds a
// record to 33 332 vertices in 2D and 24 998 in 3D. A polyline read with more
// vertices is not cut: MakeRecord continues it in further records of at most
// that many vertices, each starting where the previous one ends, so that no
// point of the drawing is lost and every record stays within the bound.

#include <cstdint>
#include <vector>

#include "drawing/Entity.h"
#include "drawing/EntityList.h"
#include "drawing/Vec4.h"

namespace tessil {

class PlineBuilder {
 public:
  static constexpr int32_t kBufferSize = 1'000'000;  // bytes
  static constexpr int kMaxVertices2D = (kBufferSize - kPlineBaseSize) / kPlineVertexSize;
  static constexpr int kMaxVertices3D = (kBufferSize - kPline3DBaseSize) / kPline3DVertexSize;

  // Empties the buffer and stores the start point of a 2D polyline (X, Y of
  // p) or of a 3D one (X, Y, Z).
  void Start(const Vec4& p);
  void Start3D(const Vec4& p);

  // 2D: stores A and the X, Y of p unless p lies within `tolerance` of the last
  // stored point in X and in Y (the setup value InputFiltr for the readers).
  // Reports whether it was stored. A point or angle that is not finite is
  // never stored.
  bool AddVertex(Real a, const Vec4& p, Real tolerance);

  // 3D: stores A and X, Y, Z of p unless p lies within 1e-6 (3D distance) of
  // the last stored point.
  bool AddVertex3D(Real a, const Vec4& p);

  // 2D only: when the last point given was dropped and does not equal the last
  // stored one, the polyline is made to end exactly there: within
  // `inputFiltr` the last stored vertex takes its X and Y, else it is added as
  // a straight vertex.
  void Finish(Real inputFiltr);

  // Appends the record to `list` and empties the buffer: a POINT when a 2D
  // polyline got no vertex, else a PLINE (PLINE3D from Start3D); status 1,
  // shape byte 0. Returns the (first) record made, or null when nothing was
  // started.
  Entity* MakeRecord(uint8_t layer, EntityList& list);

  // Bytes the record would take now, as the buffer's write cursor.
  int64_t Length() const;

 private:
  enum class Mode { Empty, Plane, Space };
  Mode mode_ = Mode::Empty;
  Vec4 start_;
  Vec4 lastGiven_;  // the last point passed to AddVertex, stored or not
  std::vector<PlineVertex> vertices2D_;
  std::vector<Pline3DVertex> vertices3D_;
};

}  // namespace tessil
