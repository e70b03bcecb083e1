// One table per handle kind: values 1..0xFFFF, distinct types, stale handles found.
//
// A freed value goes to the back of the free list, so a value is reused as late as
// possible and a stale handle finds either nothing or, after 65,535 other handles,
// a new object of the same kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace win {

template <class H, class T>
class HandleTable {
 public:
  HandleTable() = default;
  // Values below `firstValue` are never handed out (they mean something else where the
  // handle is stored, such as system colours in a class brush).
  explicit HandleTable(uint16_t firstValue) : slots_(firstValue > 1 ? firstValue - 1 : 0, nullptr) {}

  // Registers an object and returns its new handle, or a null handle when all
  // 65,535 values are in use.
  H Add(T* object) {
    uint16_t value;
    if (!free_.empty()) {
      value = free_.front();
      free_.pop_front();
    } else if (slots_.size() < 0xFFFF) {
      slots_.push_back(nullptr);
      value = static_cast<uint16_t>(slots_.size());
    } else {
      return nullptr;
    }
    slots_[value - 1] = object;
    ++count_;
    return reinterpret_cast<H>(static_cast<uintptr_t>(value));
  }

  // The object behind a handle, or null for a handle that is not (or no longer) valid.
  T* Get(H handle) const {
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (value == 0 || value > slots_.size()) return nullptr;
    return slots_[value - 1];
  }

  // Forgets a handle and returns its object so that the caller can free it.
  T* Remove(H handle) {
    T* object = Get(handle);
    if (!object) return nullptr;
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    slots_[value - 1] = nullptr;
    free_.push_back(static_cast<uint16_t>(value));
    --count_;
    return object;
  }

  std::size_t Count() const { return count_; }

  // Calls f(handle, object) for every live handle in value order.
  template <class F>
  void ForEach(F f) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i]) f(reinterpret_cast<H>(static_cast<uintptr_t>(i + 1)), slots_[i]);
  }

 private:
  std::vector<T*> slots_;
  std::deque<uint16_t> free_;
  std::size_t count_ = 0;
};

}  // namespace win
