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
    if (!generation || *generation != generation_) {
      rows_.clear();
      generation_ = generation.value_or(0);
    }
    if (generation) {
      if (auto kept = rows_.find(key); kept != rows_.end()) return kept->second;
    }
    std::optional<Row> row;
    if (!read(row) || !generation) return row;
    if (rows_.size() >= kRowsKept) rows_.erase(rows_.begin());
    rows_.emplace(key, row);
    return row;
  }

 private:
  static constexpr std::size_t kRowsKept = 256;

  std::uint64_t generation_ = 0;
  std::unordered_map<std::uint32_t, std::optional<Row>> rows_;
};

}  // namespace ZelvoState
