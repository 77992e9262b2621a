#ifndef QUORVEL_MAP_STRING_COLUMN_HPP_
#define QUORVEL_MAP_STRING_COLUMN_HPP_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/export.hpp"

namespace Quorvel {

/// A column of strings held back to back in one buffer, each known by where it ends: a table
/// of a million names is two allocations, not a million, so it is read, copied and freed in
/// about the time its bytes take. Read-only as a sequence: element i is a std::string_view into
/// the column, valid while the column lives unchanged.
///
/// An end takes four bytes (with a note of each 4 GiB passed, for a column that big), and
/// none while every string has the same length, as class codes do: a million names' ends take
/// 4 MB and a million four-byte codes' none.
///
/// Plain data: any number of threads may read it at once; one that is changed must not be read
/// meanwhile.
class QUORVEL_API StringColumn {
 public:
  /// Container traits: elements are views.
  using value_type = std::string_view;
  /// Container traits.
  using size_type = std::size_t;
  /// Container traits.
  using difference_type = std::ptrdiff_t;
  /// Container traits: elements are given as views, not references.
  using reference = std::string_view;
  /// Container traits.
  using const_reference = std::string_view;

  /// Walks the column in order, giving each element as a std::string_view.
  class const_iterator {
   public:
    /// Iterator traits.
    using iterator_category = std::random_access_iterator_tag;
    /// Iterator traits.
    using value_type = std::string_view;
    /// Iterator traits.
    using difference_type = std::ptrdiff_t;
    /// Iterator traits.
    using reference = std::string_view;
    /// Iterator traits.
    using pointer = void;

    /// An iterator of no column.
    const_iterator() = default;
    /// The element here.
    std::string_view operator*() const { return (*column_)[index_]; }
    /// The element `n` places on.
    std::string_view operator[](difference_type n) const {
      return (*column_)[index_ + static_cast<std::size_t>(n)];
    }
    /// To the next element.
    const_iterator& operator++() { return ++index_, *this; }
    /// To the next element, giving this place.
    const_iterator operator++(int) { return const_iterator(column_, index_++); }
    /// To the element before.
    const_iterator& operator--() { return --index_, *this; }
    /// To the element before, giving this place.
    const_iterator operator--(int) { return const_iterator(column_, index_--); }
    /// `n` elements on.
    const_iterator& operator+=(difference_type n) {
      index_ += static_cast<std::size_t>(n);
      return *this;
    }
    /// `n` elements back.
    const_iterator& operator-=(difference_type n) {
      index_ -= static_cast<std::size_t>(n);
      return *this;
    }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.index_ == b.index_;
    }
    friend bool operator!=(const const_iterator& a, const const_iterator& b) {
      return a.index_ != b.index_;
    }
    friend bool operator<(const const_iterator& a, const const_iterator& b) {
      return a.index_ < b.index_;
    }
    friend bool operator>(const const_iterator& a, const const_iterator& b) { return b < a; }
    friend bool operator<=(const const_iterator& a, const const_iterator& b) { return !(b < a); }
    friend bool operator>=(const const_iterator& a, const const_iterator& b) { return !(a < b); }

   private:
    friend class StringColumn;
    const_iterator(const StringColumn* column, std::size_t index)
        : column_(column), index_(index) {}
    const StringColumn* column_ = nullptr;
    std::size_t index_ = 0;
  };
  /// The only iterator: a column is read-only as a sequence.
  using iterator = const_iterator;

  /// No strings.
  StringColumn() = default;
  /// The strings given, in order.
  StringColumn(std::initializer_list<std::string_view> strings) {
    for (std::string_view s : strings) push_back(s);
  }
  /// The strings of [first, last), in order: each must convert to std::string_view.
  template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
  StringColumn(It first, It last) {
    for (; first != last; ++first) push_back(std::string_view(*first));
  }

  /// The number of strings.
  std::size_t size() const noexcept { return count_; }
  /// True when it holds no string.
  bool empty() const noexcept { return count_ == 0; }

  /// Element `i`, which must be below size().
  std::string_view operator[](std::size_t i) const noexcept {
    if (uniform_) return std::string_view(chars_.data() + i * width_, width_);
    std::size_t start = i == 0 ? 0 : End(i - 1);
    return std::string_view(chars_.data() + start, End(i) - start);
  }
  /// Element `i`; throws std::out_of_range when `i` is not below size().
  std::string_view at(std::size_t i) const {
    if (i >= size()) throw std::out_of_range("StringColumn::at: no such element");
    return (*this)[i];
  }
  /// The first element; the column must not be empty.
  std::string_view front() const noexcept { return (*this)[0]; }
  /// The last element; the column must not be empty.
  std::string_view back() const noexcept { return (*this)[size() - 1]; }

  /// The first element's place.
  const_iterator begin() const noexcept { return const_iterator(this, 0); }
  /// Past the last element.
  const_iterator end() const noexcept { return const_iterator(this, size()); }
  /// begin().
  const_iterator cbegin() const noexcept { return begin(); }
  /// end().
  const_iterator cend() const noexcept { return end(); }

  /// Room for `count` strings of `chars` bytes in all, taken at once.
  void reserve(std::size_t count, std::size_t chars = 0) {
    expected_ = std::max(expected_, count);
    if (!uniform_) ends_.reserve(count);
    chars_.reserve(chars);
  }
  /// Appends `s` as the last element.
  void push_back(std::string_view s) {
    chars_.append(s.data(), s.size());
    try {
      Appended(s.size());
    } catch (...) {
      chars_.resize(chars_.size() - s.size());
      throw;
    }
  }
  /// push_back(), for code written for a vector.
  void emplace_back(std::string_view s) { push_back(s); }
  /// Removes every string.
  void clear() noexcept {
    chars_.clear();
    ends_.clear();
    wraps_.clear();
    count_ = 0;
    width_ = 0;
    uniform_ = true;
  }

  /// Every element's bytes back to back, with no separator.
  std::string_view Chars() const noexcept { return chars_; }
  /// Where element `i` (below size()) ends in Chars(); it starts where i - 1 ends (0 for the
  /// first).
  std::size_t End(std::size_t i) const noexcept {
    if (uniform_) return (i + 1) * width_;
    std::size_t end = ends_[i];
    if (!wraps_.empty()) {
      auto passed = static_cast<std::uint64_t>(std::upper_bound(wraps_.begin(), wraps_.end(), i) -
                                               wraps_.begin());
      end += static_cast<std::size_t>(passed << 32);
    }
    return end;
  }

  /// The same strings in the same order.
  friend bool operator==(const StringColumn& a, const StringColumn& b) {
    // Whether the ends are kept depends only on the strings' lengths.
    return a.count_ == b.count_ && a.chars_ == b.chars_ && a.ends_ == b.ends_ &&
           a.wraps_ == b.wraps_;
  }
  /// Not the same strings in the same order.
  friend bool operator!=(const StringColumn& a, const StringColumn& b) { return !(a == b); }

 private:
  friend class MapObjectInfo;  // reads names straight into the buffer

  // Counts the `length` bytes just put at the end of chars_ as the last element.
  void Appended(std::size_t length) {
    if (uniform_) {
      if (count_ == 0) width_ = length;
      if (length == width_) {
        ++count_;
        return;
      }
      KeepEnds();
    }
    AddEnd(ends_, wraps_, chars_.size());
    ++count_;
  }
  // The first string of another length: from now on each end is kept.
  void KeepEnds() {
    std::vector<std::uint32_t> ends;
    std::vector<std::size_t> wraps;
    ends.reserve(std::max(expected_, count_ + 1));
    for (std::size_t i = 0; i < count_; ++i) AddEnd(ends, wraps, (i + 1) * width_);
    ends_.swap(ends);
    wraps_.swap(wraps);
    uniform_ = false;
  }
  // Both as they were when memory runs out.
  static void AddEnd(std::vector<std::uint32_t>& ends, std::vector<std::size_t>& wraps,
                     std::uint64_t end) {
    const std::size_t wrapped = wraps.size();
    try {
      while (wraps.size() < (end >> 32)) wraps.push_back(ends.size());
      ends.push_back(static_cast<std::uint32_t>(end));
    } catch (...) {
      wraps.resize(wrapped);
      throw;
    }
  }

  std::string chars_;
  std::vector<std::uint32_t> ends_;  // the low 32 bits of each end; empty while uniform_
  std::vector<std::size_t> wraps_;   // for each 4 GiB the ends pass, the first to pass it
  std::size_t count_ = 0;
  std::size_t width_ = 0;     // every string's length, while uniform_
  std::size_t expected_ = 0;  // the count reserve() was given
  bool uniform_ = true;
};

}  // namespace Quorvel

#endif  // QUORVEL_MAP_STRING_COLUMN_HPP_
