/*
 * Computes the bounding box of an entity record and moves it by a vector, choosing the per-kind
 * helper from the record's type tag. Groups are handled by recursion over their children to any
 * depth, through GroupExtent and EntityExtent calling each other. Text is neither measured nor
 * moved by a helper: its stored layout points give its extent and are shifted as they stand.
 */
#include "drawing/UniGroup.h"

#include "drawing/UniPline.h"
#include "drawing/UniPoint.h"
#include "drawing/UniSpace.h"

namespace tessil {

namespace {
// Only the X and Y of v are used: a text lives in the plane, so the Z and A parts of a move are
// dropped.
void MoveText(TextEntity& text, const Vec4& v) {
  // A move shifts the laid-out text as it stands: the reference point, the
  // origin, the layout box and with them the extent.
  auto shift = [&v](Vec2& p) {
    p.X += v.X;
    p.Y += v.Y;
  };
  text.X += v.X;
  text.Y += v.Y;
  text.OriginX += v.X;
  text.OriginY += v.Y;
  shift(text.Min);
  shift(text.Max);
  for (Vec2& c : text.Corners) shift(c);
  text.Status &= static_cast<uint8_t>(~kStatusUnmoved);
}
}  // namespace

// An empty group returns the box as default-constructed, widened by nothing.
ExtentBox GroupExtent(const GroupEntity& group) {
  ExtentBox box;
  for (const Entity& child : group.Children) box.Widen(EntityExtent(child));
  return box;
}

ExtentBox EntityExtent(const Entity& entity) {
  switch (entity.Type) {
    case EntityType::Point:
      return TEnPoint::Extent(static_cast<const PointEntity&>(entity));
    case EntityType::Pline:
      return TEnPline::Extent(static_cast<const PlineEntity&>(entity));
    case EntityType::Pline3D:
      return TEnSpace::Extent(static_cast<const Pline3DEntity&>(entity));
    case EntityType::Group:
      return GroupExtent(static_cast<const GroupEntity&>(entity));
    case EntityType::Text: {
      const auto& text = static_cast<const TextEntity&>(entity);
      ExtentBox box;
      // Only the stored Min and Max corners count, with z and a set to 0, so a text's box is only
      // as good as its last layout.
      box.Widen(Vec4{text.Min.X, text.Min.Y, 0, 0});
      box.Widen(Vec4{text.Max.X, text.Max.Y, 0, 0});
      return box;
    }
  }
  // Reached only for a type value outside the enumerators handled above; it returns a default box.
  return {};
}

void MoveEntity(Entity& entity, const Vec4& v) {
  switch (entity.Type) {
    case EntityType::Point:
      TEnPoint::Move(static_cast<PointEntity&>(entity), v);
      break;
    case EntityType::Pline:
      TEnPline::Move(static_cast<PlineEntity&>(entity), v);
      break;
    case EntityType::Pline3D:
      TEnSpace::Move(static_cast<Pline3DEntity&>(entity), v);
      break;
    case EntityType::Text:
      MoveText(static_cast<TextEntity&>(entity), v);
      break;
    case EntityType::Group:
      // Each child, nested groups included, is moved and loses its unmoved bit; then the group
      // clears its own bit as well.
      for (Entity& child : static_cast<GroupEntity&>(entity).Children) MoveEntity(child, v);
      entity.Status &= static_cast<uint8_t>(~kStatusUnmoved);
      break;
  }
}

}  // namespace tessil
