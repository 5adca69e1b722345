#pragma once
// Groups: the extent of a group (over its children, to any depth), and the
// extent and move of a record of any kind, for code that walks lists holding
// groups.

#include "drawing/Entity.h"
#include "drawing/ExtentBox.h"

namespace tessil {

ExtentBox GroupExtent(const GroupEntity& group);

// Extent of any record: a text by its stored lower-left and upper-right
// corners, a group by its children.
ExtentBox EntityExtent(const Entity& entity);

// Moves any record by v and clears its status bit of value 2; a group moves
// its children.
void MoveEntity(Entity& entity, const Vec4& v);

}  // namespace tessil
