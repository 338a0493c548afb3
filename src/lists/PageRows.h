// The rows of a page in display order, a reference each beside the
// container's: a row stays valid here until the page lets it go, even when the
// container was destroyed first. At most `limit` rows; the bottom one goes
// when a new one passes it.
#pragma once

#include <cstddef>
#include <vector>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/ComBase.h>

template <class Row>
class PageRows {
 public:
  explicit PageRows(std::size_t limit) : limit_(limit) {}
  ~PageRows() = default;

  // position -1 appends the row (it stays where the container put it); 0 or
  // more shows it there in the container and puts it on top.
  void Add(ComPtr<Row> row, IGFElement* container, LONG position) {
    if (position >= 0) {
      row->SetHidden(0);
      container->SetChildIndex(row.Get(), position);
      rows_.insert(rows_.begin(), std::move(row));
    } else {
      rows_.push_back(std::move(row));
    }
    if (rows_.size() > limit_) DestroyAt(rows_.size() - 1);
  }
  // Takes the row out of the list and destroys it.
  void DestroyAt(std::size_t index) {
    ComPtr<Row> row = rows_[index];
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    row->Destroy();
  }
  // Destroys the first row, from the top, that `shows` names; false for none.
  template <class Shows>
  bool DestroyFirst(Shows shows) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (shows(*rows_[i])) {
        DestroyAt(i);
        return true;
      }
    }
    return false;
  }
  void DestroyAll() {
    std::vector<ComPtr<Row>> rows = std::move(rows_);
    rows_.clear();
    for (const ComPtr<Row>& row : rows) row->Destroy();
  }
  // Lets every row go without destroying it.
  void Forget() { rows_.clear(); }
  // Top to bottom, as a view that holds no reference.
  std::vector<Row*> View() const {
    std::vector<Row*> view;
    for (const ComPtr<Row>& row : rows_) view.push_back(row.Get());
    return view;
  }
  std::size_t Size() const { return rows_.size(); }

 private:
  std::size_t limit_;
  std::vector<ComPtr<Row>> rows_;
};
