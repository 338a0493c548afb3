#include "lists/RowPictures.h"

#include "lists/RowActions.h"

std::shared_ptr<RowPictures> RowPictures::Shared() {
  // Only a weak reference here: no element outlives the rows, and so the framework.
  static std::weak_ptr<RowPictures> living;
  std::shared_ptr<RowPictures> set = living.lock();
  if (!set) {
    set = std::make_shared<RowPictures>();
    living = set;
  }
  return set;
}

IGFElement* RowPictures::Picture(const std::u16string& path) {
  auto found = pictures_.find(path);
  if (found == pictures_.end()) found = pictures_.emplace(path, MakeRowPicture(path)).first;
  return found->second.Get();
}
