#pragma once
// A list of entity records, doubly linked through the records' own Next and
// Prev fields, and the list operations of the drawing model. The list owns
// its records: they are freed by Delete/DeleteAll or when the list itself is
// destroyed; Unlink hands a record back to the caller.
//
// Two lists make the drawing (both in MachineState): the main list as loaded,
// which the drawing file stores, and the work list made from it after every
// load (groups dissolved, texts as polylines, sorted by layer), which the views
// draw and toolpath generation walks.

#include <cstdint>
#include <iterator>
#include <memory>

namespace tessil {

struct Entity;
class FontTable;
struct TextOutput;

struct EntityList {
  Entity* Head = nullptr;  // first record, null when the list is empty
  Entity* Tail = nullptr;  // last record, null when the list is empty

  EntityList() = default;
  ~EntityList();
  EntityList(EntityList&& other) noexcept;
  EntityList& operator=(EntityList&& other) noexcept;
  EntityList(const EntityList&) = delete;
  EntityList& operator=(const EntityList&) = delete;

  bool Empty() const { return Head == nullptr; }

  template <class E>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = E;
    using difference_type = std::ptrdiff_t;
    using pointer = E*;
    using reference = E&;
    explicit Iterator(E* e = nullptr) : e_(e) {}
    E& operator*() const { return *e_; }
    E* operator->() const { return e_; }
    Iterator& operator++() {
      e_ = e_->Next;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      e_ = e_->Next;
      return old;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    E* e_;
  };
  Iterator<Entity> begin() { return Iterator<Entity>(Head); }
  Iterator<Entity> end() { return Iterator<Entity>(); }
  Iterator<const Entity> begin() const { return Iterator<const Entity>(Head); }
  Iterator<const Entity> end() const { return Iterator<const Entity>(); }
};

namespace detail {
void LinkAtTail(EntityList& list, Entity* record);
}

// Appends a record at the tail; the list takes it over. Returns the record.
template <class T>
T* Append(EntityList& list, std::unique_ptr<T> record) {
  T* raw = record.release();
  detail::LinkAtTail(list, raw);
  return raw;
}

// Takes a record out of the list (its neighbours, head and tail are fixed and
// its own links cleared) and hands it to the caller.
std::unique_ptr<Entity> Unlink(EntityList& list, Entity* record);

// Unlinks and frees one record (a group with its children).
void Delete(EntityList& list, Entity* record);

// Frees every record of the list, a group's children before the group; the
// list is empty afterwards.
void DeleteAll(EntityList& list);

// Stable sort by layer: every record of layer 1 in its present order, then
// layer 2, ... up to 68. Records on a layer outside 1..68 (none should exist)
// follow in their order rather than being lost.
void SortByLayer(EntityList& list);

// Appends to `target` the work form of `source`: points and both kinds of
// polylines copied, a group's children treated the same way in place of the
// group, texts as the polylines of their glyphs in `fonts` on the text's layer.
void MakeWorkList(const EntityList& source, EntityList& target, const FontTable& fonts,
                  const TextOutput& output);

// Joins every run of neighbouring PLINEs on one layer where each ends (within
// 1e-6 in X and Y) where the next starts, into the first of them. A join that
// would take a polyline past the builder's vertex bound is not made, so that
// every PLINE can be read back through the builder.
void JoinPolylines(EntityList& list);

// Records in the list (a group counts as one).
int32_t CountEntities(const EntityList& list);

}  // namespace tessil
