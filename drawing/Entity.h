#pragma once
// The entity records of a drawing: points, 2D polylines with arc segments,
// 3D polylines, texts and groups. Each record starts with the common header
// and reports the byte size the drawing model gives it (the header takes 16
// bytes and every extended real 10), so that counts and limits expressed in
// bytes hold for this typed form too. Lengths are millimetres, angles radians.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/EntityList.h"
#include "drawing/Vec4.h"

namespace tessil {

enum class EntityType : uint8_t {
  Point = 1,
  Pline = 2,
  Group = 3,
  Text = 4,
  Pline3D = 5,
};

// Record sizes in bytes, header included.
inline constexpr int32_t kHeaderSize = 16;
inline constexpr int32_t kPointSize = 37;
inline constexpr int32_t kPlineBaseSize = 37;      // header, shape byte, start X Y
inline constexpr int32_t kPlineVertexSize = 30;    // A X Y
inline constexpr int32_t kPline3DBaseSize = 47;    // header, a zero byte, start X Y Z
inline constexpr int32_t kPline3DVertexSize = 40;  // A X Y Z
inline constexpr int32_t kTextSize = 512;
inline constexpr int32_t kGroupSize = 28;

inline constexpr int kTextMaxChars = 255;     // code-page characters of a text
inline constexpr int kFontNameMaxChars = 37;  // characters of a font file name

// Status byte: 1 when the record is made; every move clears the bit of value 2.
inline constexpr uint8_t kStatusMade = 1;
inline constexpr uint8_t kStatusUnmoved = 2;

// Shape byte of a PLINE, both bits computed (closed test, orientation).
inline constexpr uint8_t kShapeClosed = 1;
inline constexpr uint8_t kShapeClockwise = 2;

// The layer byte a group gets when it is read; a group's layer is not used.
inline constexpr uint8_t kGroupLayer = 16;

// The common header. Next and Prev belong to the list that holds the record.
struct Entity {
  Entity* Next = nullptr;  // null at the tail
  Entity* Prev = nullptr;  // null at the head
  uint8_t Layer = 1;       // 1..68
  uint8_t Status = kStatusMade;
  uint8_t Reserved = 0;
  const EntityType Type;

  virtual ~Entity() = default;
  Entity& operator=(const Entity&) = delete;

  // Bytes of the record, header included.
  int32_t Size() const;

 protected:
  explicit Entity(EntityType type) : Type(type) {}
  // A copy is a new record: it belongs to no list yet.
  Entity(const Entity& other)
      : Layer(other.Layer), Status(other.Status), Reserved(other.Reserved), Type(other.Type) {}
};

struct PointEntity : Entity {
  Real X = 0;
  Real Y = 0;

  PointEntity() : Entity(EntityType::Point) {}
  PointEntity(const PointEntity&) = default;
};

// A vertex of a 2D polyline: the segment that ends at (X, Y) is straight for
// A == 0, else an arc of included angle A (radians, positive counter-clockwise).
struct PlineVertex {
  Real A = 0;
  Real X = 0;
  Real Y = 0;

  friend bool operator==(const PlineVertex&, const PlineVertex&) = default;
};

struct PlineEntity : Entity {
  uint8_t Shape = 0;  // kShapeClosed | kShapeClockwise
  Real X = 0;         // start point
  Real Y = 0;
  std::vector<PlineVertex> Vertices;

  PlineEntity() : Entity(EntityType::Pline) {}
  PlineEntity(const PlineEntity&) = default;

  Vec2 Start() const { return {X, Y}; }
  Vec2 End() const {
    return Vertices.empty() ? Start() : Vec2{Vertices.back().X, Vertices.back().Y};
  }
};

struct Pline3DVertex {
  Real A = 0;  // included angle of an arc in the XY plane, 0 for straight
  Real X = 0;
  Real Y = 0;
  Real Z = 0;

  friend bool operator==(const Pline3DVertex&, const Pline3DVertex&) = default;
};

struct Pline3DEntity : Entity {
  Real X = 0;  // start point
  Real Y = 0;
  Real Z = 0;
  std::vector<Pline3DVertex> Vertices;

  Pline3DEntity() : Entity(EntityType::Pline3D) {}
  Pline3DEntity(const Pline3DEntity&) = default;
};

// A laid-out text; its glyphs become polylines only in the work list.
struct TextEntity : Entity {
  Real X = 0;  // reference point of the laid-out text
  Real Y = 0;
  Real Heigth = 10;  // character height
  Real WidthFactor = 1;
  Real Rotate = 0;  // rotation of the whole text, radians
  Real Angle = 0;   // slant of the characters, radians
  bool MirrorY = false;
  uint8_t Justify = 0;  // justification code
  Real OriginX = 0;
  Real OriginY = 0;
  Vec2 Min;                     // lower-left corner of the text's extent
  Vec2 Max;                     // upper-right corner
  std::array<Vec2, 4> Corners;  // the layout box
  std::string Font;             // font file name, at most kFontNameMaxChars characters
  std::string Text;             // at most kTextMaxChars characters

  TextEntity() : Entity(EntityType::Text) {}
  TextEntity(const TextEntity&) = default;
};

// A group owns its children: full records of any kind, linked among themselves
// and in no other list.
struct GroupEntity : Entity {
  EntityList Children;

  GroupEntity() : Entity(EntityType::Group) { Layer = kGroupLayer; }

  int32_t ChildCount() const { return CountEntities(Children); }
};

}  // namespace tessil
