/*
 * Implements the owning doubly linked entity list. LinkAtTail, Unlink and SortByLayer rewire the
 * records' own Next and Prev fields. Delete and DeleteAll free records through their virtual
 * destructors, and a group's destructor frees its child list in turn. MakeWorkList flattens groups
 * and texts into a target list, which SortByLayer and JoinPolylines then reorder and merge.
 */
#include "drawing/EntityList.h"

#include <array>
#include <cmath>

#include "drawing/Entity.h"
#include "drawing/LayerRecord.h"
#include "drawing/PlineBuilder.h"
#include "drawing/UniText.h"

namespace tessil {

EntityList::~EntityList() {
  DeleteAll(*this);
}

// Moving takes over the chain without touching any record, so the records keep their addresses.
EntityList::EntityList(EntityList&& other) noexcept : Head(other.Head), Tail(other.Tail) {
  other.Head = other.Tail = nullptr;
}

EntityList& EntityList::operator=(EntityList&& other) noexcept {
  if (this != &other) {
    // The records this list held are freed before it takes the other's; a self-move is skipped so
    // they are not lost.
    DeleteAll(*this);
    Head = other.Head;
    Tail = other.Tail;
    other.Head = other.Tail = nullptr;
  }
  return *this;
}

namespace detail {
// A null record is ignored, so Append with an empty pointer returns null and links nothing.
void LinkAtTail(EntityList& list, Entity* record) {
  if (record == nullptr) return;
  record->Next = nullptr;
  record->Prev = list.Tail;
  if (list.Tail != nullptr) {
    list.Tail->Next = record;
  } else {
    list.Head = record;
  }
  list.Tail = record;
}
}  // namespace detail

// The record must be in this list: a null Prev or Next is read as being the head or the tail, and
// Head or Tail is rewritten accordingly.
std::unique_ptr<Entity> Unlink(EntityList& list, Entity* record) {
  if (record == nullptr) return nullptr;
  if (record->Prev != nullptr) {
    record->Prev->Next = record->Next;
  } else {
    list.Head = record->Next;
  }
  if (record->Next != nullptr) {
    record->Next->Prev = record->Prev;
  } else {
    list.Tail = record->Prev;
  }
  record->Next = record->Prev = nullptr;
  return std::unique_ptr<Entity>(record);
}

void Delete(EntityList& list, Entity* record) {
  // The returned unique_ptr is dropped at once, which frees the record.
  Unlink(list, record);
}

void DeleteAll(EntityList& list) {
  // A group's destructor frees its own children list first.
  Entity* e = list.Head;
  // The list is emptied first, so it never points at freed records while the chain is walked.
  list.Head = list.Tail = nullptr;
  while (e != nullptr) {
    Entity* next = e->Next;
    delete e;
    e = next;
  }
}

void SortByLayer(EntityList& list) {
  // One pass into a bucket per layer keeps the order within each layer; the
  // buckets are then chained 1..68. Index 0 collects any layer outside 1..68.
  struct Bucket {
    Entity* head = nullptr;
    Entity* tail = nullptr;
  };
  std::array<Bucket, kLayerCount + 1> buckets{};
  for (Entity* e = list.Head; e != nullptr;) {
    Entity* next = e->Next;
    // Example: layers 3, 1, 3, 2 in that order end up as 1, 2, 3, 3, with the two layer-3 records
    // in their earlier order.
    Bucket& b = buckets[e->Layer >= 1 && e->Layer <= kLayerCount ? e->Layer : 0];
    e->Prev = b.tail;
    e->Next = nullptr;
    if (b.tail != nullptr) {
      b.tail->Next = e;
    } else {
      b.head = e;
    }
    b.tail = e;
    e = next;
  }
  list.Head = list.Tail = nullptr;
  auto chain = [&list](Bucket& b) {
    if (b.head == nullptr) return;
    if (list.Tail != nullptr) {
      list.Tail->Next = b.head;
      b.head->Prev = list.Tail;
    } else {
      list.Head = b.head;
    }
    list.Tail = b.tail;
  };
  for (int layer = 1; layer <= kLayerCount; ++layer) chain(buckets[layer]);
  // The out-of-range bucket is chained last, after layer 68.
  chain(buckets[0]);
}

void MakeWorkList(const EntityList& source, EntityList& target, const FontTable& fonts,
                  const TextOutput& output) {
  for (const Entity& e : source) {
    switch (e.Type) {
      case EntityType::Point:
        // The copy constructors leave Next and Prev null, so each copy enters the target as a new
        // record.
        Append(target, std::make_unique<PointEntity>(static_cast<const PointEntity&>(e)));
        break;
      case EntityType::Pline:
        Append(target, std::make_unique<PlineEntity>(static_cast<const PlineEntity&>(e)));
        break;
      case EntityType::Pline3D:
        Append(target, std::make_unique<Pline3DEntity>(static_cast<const Pline3DEntity&>(e)));
        break;
      case EntityType::Group:
        // Children are appended where the group was, recursively, so nested groups also leave no
        // group record behind.
        MakeWorkList(static_cast<const GroupEntity&>(e).Children, target, fonts, output);
        break;
      case EntityType::Text:
        TEnText::Polylines(static_cast<const TextEntity&>(e), fonts, target, output);
        break;
    }
  }
}

void JoinPolylines(EntityList& list) {
  constexpr Real kTouch = 1e-6L;  // mm
  Entity* e = list.Head;
  while (e != nullptr && e->Next != nullptr) {
    Entity* next = e->Next;
    if (e->Type == EntityType::Pline && next->Type == EntityType::Pline &&
        e->Layer == next->Layer) {
      auto& first = static_cast<PlineEntity&>(*e);
      auto& second = static_cast<PlineEntity&>(*next);
      const Vec2 end = first.End();
      const bool touch =
          std::fabs(end.X - second.X) <= kTouch && std::fabs(end.Y - second.Y) <= kTouch;
      const bool fits = first.Vertices.size() + second.Vertices.size() <=
                        static_cast<size_t>(PlineBuilder::kMaxVertices2D);
      // Only the second's vertices are appended: its start point is dropped because it lies within
      // 1e-6 of the first's end.
      if (touch && fits) {
        first.Vertices.insert(first.Vertices.end(), second.Vertices.begin(), second.Vertices.end());
        Delete(list, next);
        // Example: A ends at (5, 5), B runs from (5, 5) to (8, 2) and C starts at (8, 2); A takes
        // in B, then C, on the following passes.
        continue;  // the joined record is tried against its new neighbour
      }
    }
    e = next;
  }
}

int32_t CountEntities(const EntityList& list) {
  int32_t n = 0;
  // Counts only top-level records; a group's children are not counted.
  for (const Entity& e : list) {
    (void)e;
    ++n;
  }
  return n;
}

}  // namespace tessil
