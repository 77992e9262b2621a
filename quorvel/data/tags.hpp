#ifndef QUORVEL_DATA_TAGS_HPP_
#define QUORVEL_DATA_TAGS_HPP_

/// \file
/// \brief The tag table as values: TagsOf(map) gives each tag as a Tag.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "quorvel/data/tag_data.hpp"
#include "quorvel/map/format.hpp"
#include "quorvel/map/map.hpp"

namespace Quorvel {

/// One tag of a table, as values. Class and Name view the Map's own strings: a Tag is valid
/// as long as the Map it came from.
struct Tag {
  /// The tag's place in the whole table, kept when tags are filtered.
  std::size_t Number;
  /// The class code as the file stores it, padded with spaces to four characters ("sky ").
  std::string_view Class;
  /// The tag's identifier.
  std::int32_t Identifier;
  /// The stored offset (the secondary magic not subtracted).
  std::int32_t Offset;
  /// The data's size in bytes; negative in a damaged table.
  std::int32_t Size;
  /// The tag's name; empty when absent.
  std::string_view Name;
  /// Where the data lies: Offset less the secondary magic, with 32-bit wrap-around.
  std::int64_t FileOffset;

  /// Just past the data: FileOffset + Size, which cannot overflow in 64 bits.
  std::int64_t End() const noexcept { return FileOffset + Size; }
};

/// The tags of a Map in table order, a light view that copies nothing: usable in a range-for,
/// with size() and a checked operator[]. Valid as long as the Map. May be shared between
/// threads, as the Map may.
class TagRange {
 public:
  /// Walks the tags in order; dereferencing makes the Tag.
  class Iterator {
   public:
    /// Iterator traits.
    using iterator_category = std::input_iterator_tag;
    /// Iterator traits.
    using value_type = Tag;
    /// Iterator traits.
    using difference_type = std::ptrdiff_t;
    /// Iterator traits.
    using pointer = void;
    /// Iterator traits.
    using reference = Tag;

    /// The tag here.
    Tag operator*() const noexcept { return TagRange::Make(*map_, number_); }
    /// To the next tag.
    Iterator& operator++() noexcept {
      ++number_;
      return *this;
    }
    /// To the next tag, giving this place.
    Iterator operator++(int) noexcept {
      Iterator before = *this;
      ++number_;
      return before;
    }
    /// The same place.
    bool operator==(const Iterator& other) const noexcept { return number_ == other.number_; }
    /// Not the same place.
    bool operator!=(const Iterator& other) const noexcept { return number_ != other.number_; }

   private:
    friend class TagRange;
    Iterator(const Map* map, std::size_t number) noexcept : map_(map), number_(number) {}
    const Map* map_;
    std::size_t number_;
  };

  /// The tags of `map`.
  explicit TagRange(const Map& map) noexcept : map_(&map) {}

  /// The number of tags.
  std::size_t size() const noexcept { return map_->Objects.Size.size(); }
  /// True when the table holds no tag.
  bool empty() const noexcept { return size() == 0; }
  /// The first tag.
  Iterator begin() const noexcept { return {map_, 0}; }
  /// Past the last tag.
  Iterator end() const noexcept { return {map_, size()}; }
  /// Tag `number`. Throws TagNumberError past the table.
  Tag operator[](std::size_t number) const {
    CheckTagNumber(*map_, number);
    return Make(*map_, number);
  }

 private:
  static Tag Make(const Map& map, std::size_t number) noexcept {
    const MapObjectInfo& objects = map.Objects;
    std::int32_t offset = objects.Offset[number];
    return {number,
            objects.Class[number],
            objects.Identifier[number],
            offset,
            objects.Size[number],
            objects.Name[number],
            MapFormat::FileOffsetOf(offset, map.SecondaryMagic)};
  }

  const Map* map_;
};

/// The tags of `map` as values, in table order.
inline TagRange TagsOf(const Map& map) noexcept { return TagRange(map); }

}  // namespace Quorvel

#endif  // QUORVEL_DATA_TAGS_HPP_
