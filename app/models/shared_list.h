#pragma once

// A list whose entries are shared between its copies until one of them changes: copying a record
// that holds a long list (a group's tens of thousands of members) copies a pointer, and two
// copies of one list compare equal without a walk over their entries. A change on a shared list
// copies its entries first, so no other copy ever sees it.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace vusk {

template <class T>
class SharedList {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = const_iterator;

  SharedList() = default;
  SharedList(std::vector<T> entries)  // NOLINT: a list of entries is a shared list of them
      : entries_(entries.empty() ? nullptr : std::make_shared<std::vector<T>>(std::move(entries))) {
  }
  SharedList(std::initializer_list<T> entries) : SharedList(std::vector<T>(entries)) {}
  SharedList& operator=(std::vector<T> entries) { return *this = SharedList(std::move(entries)); }
  SharedList& operator=(std::initializer_list<T> entries) {
    return *this = SharedList(std::vector<T>(entries));
  }

  // Reading: the entries as a vector, shared by every copy.
  const std::vector<T>& entries() const { return entries_ ? *entries_ : none(); }
  operator const std::vector<T>&() const { return entries(); }  // NOLINT: reads as the vector
  const_iterator begin() const { return entries().begin(); }
  const_iterator end() const { return entries().end(); }
  size_type size() const { return entries_ ? entries_->size() : 0; }
  bool empty() const { return size() == 0; }
  const T& operator[](size_type i) const { return (*entries_)[i]; }
  const T& front() const { return entries_->front(); }
  const T& back() const { return entries_->back(); }
  // True when both are copies of one list (so equal without comparing entries).
  bool sharesEntriesWith(const SharedList& other) const { return entries_ == other.entries_; }

  // Changing: this copy's own entries (copied first when another copy shares them).
  std::vector<T>& edit() {
    if (!entries_)
      entries_ = std::make_shared<std::vector<T>>();
    else if (entries_.use_count() > 1)
      entries_ = std::make_shared<std::vector<T>>(*entries_);
    return *entries_;
  }
  void push_back(T entry) { edit().push_back(std::move(entry)); }
  template <class... A>
  T& emplace_back(A&&... args) {
    return edit().emplace_back(std::forward<A>(args)...);
  }
  void reserve(size_type n) { edit().reserve(n); }
  void clear() { entries_.reset(); }

  friend bool operator==(const SharedList& a, const SharedList& b) {
    return a.sharesEntriesWith(b) || a.entries() == b.entries();
  }

 private:
  static const std::vector<T>& none() {
    static const std::vector<T> none;
    return none;
  }

  std::shared_ptr<std::vector<T>> entries_;
};

}  // namespace vusk
