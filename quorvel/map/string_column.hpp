#ifndef QUORVEL_MAP_STRING_COLUMN_HPP_
#define QUORVEL_MAP_STRING_COLUMN_HPP_

#include <cstddef>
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
  std::size_t size() const noexcept { return ends_.size(); }
  /// True when it holds no string.
  bool empty() const noexcept { return ends_.empty(); }

  /// Element `i`, which must be below size().
  std::string_view operator[](std::size_t i) const noexcept {
    std::size_t start = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(chars_.data() + start, ends_[i] - start);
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
    ends_.reserve(count);
    chars_.reserve(chars);
  }
  /// Appends `s` as the last element.
  void push_back(std::string_view s) {
    chars_.append(s.data(), s.size());
    ends_.push_back(chars_.size());
  }
  /// push_back(), for code written for a vector.
  void emplace_back(std::string_view s) { push_back(s); }
  /// Removes every string.
  void clear() noexcept {
    chars_.clear();
    ends_.clear();
  }

  /// Every element's bytes back to back, with no separator.
  std::string_view Chars() const noexcept { return chars_; }
  /// Where each element ends in Chars(); element i starts where i - 1 ends (0 for the first).
  const std::vector<std::size_t>& Ends() const noexcept { return ends_; }

  /// The same strings in the same order.
  friend bool operator==(const StringColumn& a, const StringColumn& b) {
    return a.ends_ == b.ends_ && a.chars_ == b.chars_;
  }
  /// Not the same strings in the same order.
  friend bool operator!=(const StringColumn& a, const StringColumn& b) { return !(a == b); }

 private:
  friend class MapObjectInfo;  // reads names straight into the buffer
  std::string chars_;
  std::vector<std::size_t> ends_;
};

}  // namespace Quorvel

#endif  // QUORVEL_MAP_STRING_COLUMN_HPP_
