// Rows a World has read, found or not, by a number (an app's id, a friend's id
// or key), answered from memory while the database's generation is the one
// they were read under. A bounded handful: enough for every row a page shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include "WorldFreshness.h"

namespace ZelvoState {

template <class Row>
class KeptRows {
 public:
  // Reads the row into `row` (nothing: there is none); false when the
  // database could not be read, which is not kept.
  using Reader = std::function<bool(std::optional<Row>& row)>;

  // The row by `key` under `generation` (nothing: keep nothing now), read with
  // `read` unless kept under the same generation.
  std::optional<Row> Get(std::optional<std::uint64_t> generation, std::uint32_t key, const Reader& read) {
    std::optional<Row> scratch;
    const std::optional<Row>* row = Find(generation, key, read, scratch);
    return row ? *row : std::optional<Row>();
  }

  // As Get, but shows the row where it is kept (or, not kept, where `scratch`
  // holds it); null when the database could not be read. Valid until the
  // next call.
  const std::optional<Row>* Find(std::optional<std::uint64_t> generation, std::uint32_t key, const Reader& read,
                                 std::optional<Row>& scratch) {
    if (!generation || *generation != generation_) {
      rows_.clear();
      generation_ = generation.value_or(0);
    }
    if (generation) {
      if (auto kept = rows_.find(key); kept != rows_.end()) return &kept->second;
    }
    scratch.reset();
    if (!read(scratch)) return nullptr;
    if (!generation) return &scratch;
    if (rows_.size() >= kRowsKept) rows_.erase(rows_.begin());
    return &rows_.emplace(key, std::move(scratch)).first->second;
  }

 private:
  static constexpr std::size_t kRowsKept = 256;

  std::uint64_t generation_ = 0;
  std::unordered_map<std::uint32_t, std::optional<Row>> rows_;
};

}  // namespace ZelvoState
